# Writes a shell completion for quornel from its template, with the filter
# names and the encoding names: the built-in ones and every charset of the
# MIME database quornel reads.
#   cmake -DDATABASE=<mime_database.reg> -DTEMPLATE=<x.in> -DOUTPUT=<x> -P generate.cmake
file(STRINGS ${DATABASE} keys REGEX "^\\[HKEY_CLASSES_ROOT\\\\MIME\\\\Database\\\\Charset\\\\[^_]")
set(names utf-8 utf-16 utf-16le utf-16be ansi)
foreach(key IN LISTS keys)
  string(REGEX REPLACE "^.*\\\\([^\\\\]+)\\]$" "\\1" name "${key}")
  string(TOLOWER "${name}" name)
  list(APPEND names "${name}")
endforeach()
list(REMOVE_DUPLICATES names)
list(JOIN names " " QUORNEL_ENCODINGS)
set(QUORNEL_FILTERS "0 1 2 3 4 5 6 7 8 9 cp932 cp932-reverse jisx0208 jisx0208-reverse jisx0213-to-0208 jisx0208-to-0213 nfc nfd sjis-auto sjis-replace")
get_filename_component(template_name ${TEMPLATE} NAME)
set(QUORNEL_GENERATED_BANNER "Generated, do not edit: regenerate with the build (packaging/linux/completions/generate.cmake from ${template_name} and resources/mime_database.reg).")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
