// The test programs' main on Windows: gtest_main's, with standard output in
// binary mode. In text mode every line would end in CR LF, and CTest, which
// reads the test list from the program's output (through Wine here), would
// take the CR for part of each test's name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cstdio>

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
