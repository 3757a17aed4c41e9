#!/usr/bin/env bash
# The command line's own test suites (the Linux build's cli_tests, which run
# quornel as a user does, through a shell, in a folder of real files) run
# against quornel.exe under Wine, less the tests that hold on POSIX or on
# Linux's build only, each left out below with its reason. The Wine prefix is
# the caller's (WINEPREFIX, WINEDEBUG); Windows' locale is Japanese (ANSI
# code page 932), made from ja_JP with localedef into LOCPATH.
#   tests/windows/cli_suites_under_wine.sh CLI_TESTS QUORNEL_EXE WINE
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 CLI_TESTS QUORNEL_EXE WINE" >&2; exit 2; }
cli_tests=$(realpath "$1") exe=$(realpath "$2") wine=$3
if [ -z "${LOCPATH:-}" ] || [ ! -d "$LOCPATH/ja_JP.UTF-8" ]; then
  export LOCPATH=${LOCPATH:-$(mktemp -d)}
  localedef -i ja_JP -f UTF-8 "$LOCPATH/ja_JP.UTF-8"
fi

left_out=(
  # Symbolic links, hard links and names that are not UTF-8 are POSIX's.
  CheckFixCli.FixTreatsLinksAsRunInPlaceDoes
  Failures.LinksAreFollowedAndHardLinkedFilesLeftAlone
  RepairCliTest.InPlaceReplacesOnlyWhatItMayAndReadsTheEncodingGiven
  PluginPathCli.ThePlugInLoadsFromAFolderWhoseNameIsNotUtf8
  # Windows names hold no control characters, and "nul.txt" is the device NUL.
  CheckFixCli.FileNamesAreShownSafely
  Cli.BadInputIsRefusedWithFileAndOffsetAndNothingIsOverwritten
  # /proc and /dev/full are Linux's; Windows says "disk full" in its own words.
  Failures.EachInputThatCannotBeReadGetsItsOwnMessage
  Failures.AFullFileSystemLeavesTheOriginalAndNoTemporaryFile
  # Windows shows the paths of a folder's files with backslashes.
  CheckFixCli.TheConfigurationChoosesRulesCodePageAndExclusions
  CheckFixCli.FixChangesOnlyTheBytesOfTheFindings
  # No libgit2 for Windows here: .gitignore is not read.
  CheckCli.FoldersLeaveOutWhatGitIgnoresAndBinaryFiles
  # No rename in the Windows build.
  'RenameCliTest.*'
  RepairCliTest.RenameRepairsGarbledNamesAndReadsNamesInCp932
  # No gettext for Windows here: English only.
  'MessagesCli.*'
  FrontEnds.CheckInEnglishAndJapanese
  # The plug-in's filters take Windows' own ANSI code page, not --codepage.
  Cli.EncodingsConvertOnTheWayInAndOut
  Cli.WordsAreReadWhereverTheyStand
  # Wine has no code pages 51932 (EUC-JP), 50220 (ISO-2022-JP), 54936
  # (GB18030) or 52936 (HZ), which Windows has (cli_under_wine.py checks
  # that they are refused by name).
  CheckCli.EachFileIsReadInTheEncodingGuessedForIt
  GuessCli.RunAutoReadsEachFileInItsOwnEncoding
  'EncodingsCli.*'
  FrontEnds.DecodeAndEncode
)
filter=$(IFS=:; echo "${left_out[*]}")
echo "left out (see $0 for why): ${left_out[*]}"
# QUORNEL_TEST_PROGRAM: the program the suites run in place of the Linux
# quornel; only it sees Windows' locale (the suites' own commands stay in C).
# No display: filter 9 cannot ask in a window, as a run without a terminal
# cannot ask on Linux (the suites count on that), where under Xvfb its
# dialog would wait for an answer.
QUORNEL_ACP=932 QUORNEL_TEST_PROGRAM="env -u DISPLAY LC_ALL=ja_JP.UTF-8 '$wine' '$exe'" \
  "$cli_tests" --gtest_filter="-$filter" --gtest_brief=1
