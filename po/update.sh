#!/bin/sh
# Extracts the messages of quornel (the command line, the engine and the
# language server: every _("..."), N_("...") and ngettext("...", "...", n))
# into po/quornel.pot, and merges the template into each catalogue of
# po/LINGUAS; what is new there is left for a translator (untranslated, or
# fuzzy where an old message was close), and msgfmt --statistics counts it.
#   po/update.sh             the template and the catalogues
#   po/update.sh --pot FILE  the template alone, written to FILE
# Locations name the file alone, so that a line added above a message does
# not make the template stale.
set -eu
cd "$(dirname "$0")/.."
extract() {
  find cli engine lsp -name '*.cpp' -o -name '*.h' | LC_ALL=C sort |
    xgettext --files-from=- --output="$1" --from-code=UTF-8 --language=C++ \
      --keyword=_ --keyword=N_ --keyword=ngettext:1,2 --add-comments=TRANSLATORS: \
      --add-location=file --package-name=quornel --foreign-user
}
if [ "${1:-}" = --pot ]; then
  extract "$2"
  exit 0
fi
# The template is replaced only when more than its date changed.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
extract "$work/fresh.pot"
grep -v '^"POT-Creation-Date: ' "$work/fresh.pot" >"$work/fresh"
grep -v '^"POT-Creation-Date: ' po/quornel.pot >"$work/old" 2>/dev/null || true
cmp -s "$work/fresh" "$work/old" || cp "$work/fresh.pot" po/quornel.pot
for language in $(grep -v '^#' po/LINGUAS); do
  msgmerge --quiet --update --backup=none --add-location=file "po/$language.po" po/quornel.pot
  msgfmt --check --statistics -o /dev/null "po/$language.po"
done
