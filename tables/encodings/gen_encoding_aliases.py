#!/usr/bin/env python3
"""Writes the encoding names the host takes besides the MIME database's.

Run from the repository root:

    python3 tables/encodings/gen_encoding_aliases.py            # rewrite encoding_aliases.inc
    python3 tables/encodings/gen_encoding_aliases.py --check    # exit 1 if it is stale

Users type the names their other tools taught them: a web page's charset
label, an IANA name from a mail header, a Python codec name. The MIME
database knows some of them; this table adds the rest, each with the Windows
code page it stands for. The sources, in order of precedence (a name keeps
the meaning of the first source that has it, compared without regard to
case):

1. the host's own names (utf-8, utf-16, ...), then the MIME database
   (../shared/data/mime-charsets.tsv, the data resources/mime_database.reg
   is made from): their names stay out of the table, since the host asks
   them first, and where another source disagrees they stand (latin1,
   ascii and iso-8859-1 mean 1252 in the database; ICU and Python say 28591
   and 20127; WHATWG's utf-16 is little-endian, the host's follows the byte
   order mark);
2. the WHATWG Encoding Standard's labels (../shared/data/whatwg-encoding-labels.tsv,
   with its Windows code page column; labels whose encoding Windows lacks are
   left out);
3. the IANA character-set names and aliases, as ICU's alias table tags them
   "IANA". The table is read from ICU itself: `uconv -l --canon` (Debian's
   icu-devtools, which libicu-dev pulls in) prints it in convrtrs.txt form
   (or --icu-aliases names a saved copy of that output). A converter's Windows
   code page is its "windows-N" alias tagged WINDOWS, else the first of its
   tagged names that the MIME database knows (ISO-2022-JP: 50220);
4. Python's codec names: encodings.aliases.aliases and the codec modules of
   the `encodings` package, as this interpreter has them, through CODECS
   below. Python matches names after normalizing them (lower case, each run
   of characters other than letters, digits and "." as one "_"), so the
   table holds them normalized and the host normalizes what it looks up the
   same way: shift-jis, Shift JIS and SHIFT_JIS all find shift_jis. A
   Python name that is the normalized spelling of a name from 1-3 takes
   that name's meaning ("iso8859_1" is how Python spells the database's
   "iso8859-1", so it means 1252 as that does, while "latin_1", which no
   other source spells, keeps Python's 28591).

Each name stands for a Windows code page; whether the platform converts that
page, and in which direction, the host asks at run time, as it does for the
database's names. Names whose code page Windows lacks are left out.

The output is tables/encodings/encoding_aliases.inc, the arrays that
engine/codec/encoding_aliases.cpp searches. What the table holds depends on the
ICU and Python versions it was made with, which its banner names; --check
exits 3 (nothing compared) when this machine has other versions or no uconv.
Standard library only.
"""

import argparse
import encodings
import encodings.aliases
import hashlib
import os
import pkgutil
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.dirname(HERE))
from generated_files import finish, tab_rows  # noqa: E402
from mime.gen_mime_database import parse as parse_mime_database  # noqa: E402  (the database's reader)
DEFAULT_DATA = os.path.join(os.path.dirname(REPO), "shared", "data")
COMMAND = "python3 tables/encodings/gen_encoding_aliases.py"
OUTPUT = "encoding_aliases.inc"
PYTHON_VERSION = f"{sys.version_info.major}.{sys.version_info.minor}"
NOT_COMPARABLE = 3

# The host's own utf-16: the byte order mark followed on input, written on
# output. No Windows code page is that (1200 and 1201 have a fixed order).
UTF16_WITH_MARK = "kUtf16WithMark"

# The host's own names, which it matches before all others (ParseEncoding).
HOST_NAMES = {"utf-8": 65001, "utf8": 65001, "utf-16": UTF16_WITH_MARK, "utf16": UTF16_WITH_MARK,
              "utf-16le": 1200, "utf16le": 1200, "utf-16be": 1201, "utf16be": 1201}

# Python's codecs and the Windows code page each stands for: a number, a
# MIME database name whose meaning it takes (so euc_jp means what the
# database's euc-jp does), or None where Windows has no such code page or
# the codec is no character encoding. Every codec module of this Python must
# be here: a new one stops the generator until someone decides.
CODECS = {
    "ascii": 20127,
    "big5": "big5",  # Python's is plain Big5; Windows has only 950, as the database says
    "big5hkscs": None,  # no Windows code page has HKSCS
    "cp037": 37, "cp273": 20273, "cp424": 20424, "cp500": 500, "cp875": 875,
    "cp1026": 1026, "cp1140": 1140,  # EBCDIC
    "cp437": 437, "cp720": 720, "cp737": 737, "cp775": 775, "cp850": 850, "cp852": 852,
    "cp855": 855, "cp857": 857, "cp858": 858, "cp860": 860, "cp861": 861, "cp862": 862,
    "cp863": 863, "cp864": 864, "cp865": 865, "cp866": 866, "cp869": 869, "cp874": 874,
    "cp856": None, "cp1006": None, "cp1125": None,  # IBM's pages that Windows lacks
    "cp1250": 1250, "cp1251": 1251, "cp1252": 1252, "cp1253": 1253, "cp1254": 1254,
    "cp1255": 1255, "cp1256": 1256, "cp1257": 1257, "cp1258": 1258,
    "cp932": 932, "cp949": 949, "cp950": 950,
    # Python's shift_jis is JIS X 0208 alone; the database's shift_jis, and
    # every Windows program, means 932.
    "shift_jis": "shift_jis",
    "euc_jp": "euc-jp",
    "iso2022_jp": "iso-2022-jp",
    "euc_kr": "euc-kr",
    "iso2022_kr": "iso-2022-kr",
    "gb2312": "gb2312",
    "gbk": "GBK",
    "hz": "hz-gb-2312",
    "iso8859_11": "iso-8859-11",
    "gb18030": 54936,
    "johab": 1361,
    # JIS X 0213 and the ISO-2022-JP extensions beyond half-width katakana
    # (JIS X 0212, ISO-2022-JP-2's other sets): Windows has none of them.
    "euc_jis_2004": None, "euc_jisx0213": None, "shift_jis_2004": None,
    "shift_jisx0213": None, "iso2022_jp_1": None, "iso2022_jp_2": None,
    "iso2022_jp_2004": None, "iso2022_jp_3": None, "iso2022_jp_ext": None,
    "latin_1": 28591, "iso8859_1": 28591,
    "iso8859_2": 28592, "iso8859_3": 28593, "iso8859_4": 28594, "iso8859_5": 28595,
    "iso8859_6": 28596, "iso8859_7": 28597, "iso8859_8": 28598, "iso8859_9": 28599,
    "iso8859_13": 28603, "iso8859_15": 28605,
    "iso8859_10": None, "iso8859_14": None, "iso8859_16": None,
    "koi8_r": 20866, "koi8_u": 21866, "koi8_t": None, "kz1048": None, "ptcp154": None,
    "mac_roman": 10000, "mac_greek": 10006, "mac_cyrillic": 10007, "mac_latin2": 10029,
    "mac_iceland": 10079, "mac_turkish": 10081, "mac_croatian": 10082,
    "mac_romanian": 10010, "mac_arabic": 10004, "mac_farsi": None,
    "hp_roman8": None, "palmos": None,
    "tis_620": 874,  # 874 is TIS-620 with a few more characters
    "utf_7": 65000, "utf_8": 65001,
    "utf_16": UTF16_WITH_MARK, "utf_16_le": 1200, "utf_16_be": 1201,
    "utf_32": None, "utf_32_le": 12000, "utf_32_be": 12001,
    # utf_8_sig drops and writes a byte order mark, which 65001 does not.
    "utf_8_sig": None,
    # mbcs and oem are the system's pages on Windows; the host's "ansi" is
    # the one it emulates.
    "mbcs": None, "oem": None,
    # Byte and text transforms, not character encodings.
    "base64_codec": None, "bz2_codec": None, "hex_codec": None, "quopri_codec": None,
    "rot_13": None, "uu_codec": None, "zlib_codec": None, "charmap": None, "idna": None,
    "punycode": None, "raw_unicode_escape": None, "unicode_escape": None, "undefined": None,
}

# ICU converters that have neither a WINDOWS-tagged windows-N alias nor a
# tagged name the database knows, and what they stand for here.
ICU_CONVERTERS = {"UTF-16": UTF16_WITH_MARK}


class ParseError(Exception):
    pass


class NotComparable(Exception):
    pass


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def python_key(name):
    """Python's spelling of `name` (encodings.normalize_encoding, lowered)."""
    return re.sub(r"[^a-z0-9.]+", "_", name.lower()).strip("_")


def read_database(path):
    """Returns {lower-case name: code page} for every charset name, aliases followed."""
    rows = parse_mime_database(path)
    direct = {name.lower(): code_page for name, code_page, _ in rows if code_page is not None}
    names = {}
    for name, code_page, alias in rows:
        if code_page is None and alias.lower() not in direct:
            raise ParseError(f"{path}: {name} is an alias for {alias}, which has no code page")
        names[name.lower()] = code_page if code_page is not None else direct[alias.lower()]
    return names


def read_whatwg(path):
    """Returns [(label, code page)] for the labels whose encoding Windows has."""
    rows = []
    for number, (label, _, code_page) in tab_rows(path, 3):
        if label != label.strip().lower() or not label:
            raise ParseError(f"{path}:{number}: odd label {label!r}")
        if code_page:
            rows.append((label, int(code_page)))
    if not rows:
        raise ParseError(f"{path}: no labels")
    return rows


def icu_alias_text(path):
    """Returns (ICU version, the alias table in convrtrs.txt form)."""
    if path:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        version = re.search(r"ICU (\d+\.\d+)", text)
        if not version:
            raise ParseError(f"{path}: no '# ICU N.M' line saying which ICU printed it")
        return version.group(1), text
    try:
        version = subprocess.run(["uconv", "--version"], capture_output=True, text=True,
                                 check=True).stdout
        text = subprocess.run(["uconv", "-l", "--canon"], capture_output=True, text=True,
                              check=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        raise NotComparable(f"cannot run uconv ({e}); install icu-devtools") from e
    match = re.search(r"ICU (\d+\.\d+)", version)
    if not match:
        raise ParseError(f"uconv --version said {version!r}, naming no ICU version")
    return match.group(1), text


TAGGED = re.compile(r"^(\S+)(?:\s+\{([^}]*)\})?\s*$")


def parse_icu(text):
    """Returns [(converter, [(name, {tags without '*'})])], the converter's own name first."""
    converters = []
    for number, line in enumerate(text.splitlines(), 1):
        if not line.strip() or line.startswith("#") or line.startswith("{"):
            continue
        match = TAGGED.match(line.strip())
        if not match:
            raise ParseError(f"ICU alias table line {number}: cannot read {line!r}")
        name, tags = match.group(1), {t.rstrip("*") for t in (match.group(2) or "").split()}
        if line[0].isspace():
            if not converters:
                raise ParseError(f"ICU alias table line {number}: an alias before any converter")
            converters[-1][1].append((name, tags))
        else:
            converters.append((name, [(name, tags)]))
    if not converters:
        raise ParseError("the ICU alias table is empty")
    return converters


def read_iana(converters, database):
    """Returns [(IANA name, code page)] in ICU's order, for converters with a Windows page."""
    rows = []
    for converter, names in converters:
        iana = [name for name, tags in names if "IANA" in tags]
        if not iana:
            continue
        code_page = ICU_CONVERTERS.get(converter)
        windows = [name for name, tags in names
                   if "WINDOWS" in tags and re.fullmatch(r"windows-\d+", name)]
        if code_page is None and windows:
            code_page = int(windows[0].split("-")[1])
        if code_page is None:
            for tag in ("WINDOWS", "IANA", "MIME"):
                known = [name for name, tags in names if tag in tags and name.lower() in database]
                if known:
                    code_page = database[known[0].lower()]
                    break
        if code_page is not None:
            rows += [(name, code_page) for name in iana]
    return rows


def read_python(database):
    """Returns [(normalized name, codec)] for Python's aliases and codec modules."""
    modules = {m.name for m in pkgutil.iter_modules(encodings.__path__)} - {"aliases"}
    unknown = sorted(modules - CODECS.keys())
    if unknown:
        raise ParseError("Python " + PYTHON_VERSION + " has codecs CODECS does not place: " +
                         ", ".join(unknown))
    for codec, meaning in CODECS.items():
        follows = isinstance(meaning, str) and meaning != UTF16_WITH_MARK
        if follows and meaning.lower() not in database:
            raise ParseError(f"CODECS sends {codec} to {meaning}, which the database lacks")
    names = {codec: codec for codec in modules}
    for alias, codec in encodings.aliases.aliases.items():
        if codec not in modules:
            raise ParseError(f"Python's alias {alias} names {codec}, which is no codec module")
        names.setdefault(python_key(alias), codec)
    return sorted(names.items())


def codec_page(codec, database):
    meaning = CODECS[codec]
    if isinstance(meaning, str) and meaning != UTF16_WITH_MARK:
        return database[meaning.lower()]
    return meaning


def build(database, whatwg, iana, python):
    """Returns (exact rows, python rows, notes): rows are (name, code page, source)."""
    exact, notes = [], []
    meaning = dict(HOST_NAMES)  # lower-case name -> code page, in precedence order
    meaning.update((name, code_page) for name, code_page in database.items()
                   if name not in HOST_NAMES)
    for source, rows in (("WHATWG", whatwg), ("IANA", iana)):
        for name, code_page in rows:
            lower = name.lower()
            if lower in meaning:
                if meaning[lower] != code_page:
                    notes.append(f"{source} {name} = {code_page}, kept as {meaning[lower]}")
                continue
            meaning[lower] = code_page
            exact.append((name, code_page, source))
    # A Python name takes the meaning of the first name it is a spelling of.
    # Python also tries a name with its dots made underscores.
    by_key = {}
    for lower, code_page in meaning.items():
        by_key.setdefault(python_key(lower), code_page)
        by_key.setdefault(python_key(lower).replace(".", "_"), code_page)
    pythonic = []
    for key, codec in python:
        own = codec_page(codec, database)
        code_page = by_key.get(key, own)
        if code_page != own:
            notes.append(f"Python {key} ({codec}) = {own}, kept as {code_page}")
        if code_page is not None:
            pythonic.append((key, code_page, "Python"))
    for name, code_page, source in exact + pythonic:
        number = re.fullmatch(r"(?:cp)?(\d+)", name, re.IGNORECASE)
        if number and int(number.group(1)) != code_page:
            notes.append(f"{source} {name} is code page {code_page}, not {number.group(1)}")
    return exact, pythonic, notes


def render(inputs, icu_version, exact, pythonic):
    out = [
        "// Generated by gen_encoding_aliases.py; do not edit. Rebuild with:",
        f"//   {COMMAND}",
        "// from the repository root. Inputs:",
    ]
    for path in inputs:
        out.append(f"//   {os.path.basename(path)} (sha256 {sha256(path)[:16]})")
    out += [
        f"//   ICU {icu_version}'s alias table (uconv -l --canon), the names tagged IANA",
        f"//   Python {PYTHON_VERSION}'s encodings.aliases and codec modules",
        "// Included by engine/codec/encoding_aliases.cpp; EncodingAlias and kUtf16WithMark are",
        "// in engine/codec/encoding_aliases.h.",
        "",
        "// WHATWG labels, then IANA names that are neither labels nor the MIME",
        "// database's; matched without regard to case.",
        f"constexpr EncodingAlias kExactNames[{len(exact)}] = {{",
    ]
    source = None
    for name, code_page, row_source in exact:
        if row_source != source:
            source = row_source
            out.append(f"    // {source}")
        out.append(f'    {{"{name}", {code_page}}},')
    out += [
        "};",
        "",
        "// Python's codec names and aliases, as Python normalizes them, sorted.",
        f"constexpr EncodingAlias kPythonNames[{len(pythonic)}] = {{",
    ]
    for name, code_page, _ in pythonic:
        out.append(f'    {{"{name}", {code_page}}},')
    out += ["};", ""]
    return "\n".join(out)


def committed_versions(path):
    try:
        with open(path, encoding="ascii") as f:
            head = f.read(2000)
    except OSError:
        return None, None
    icu = re.search(r"//   ICU (\S+)'s alias table", head)
    python = re.search(r"//   Python (\S+)'s encodings", head)
    return (icu.group(1) if icu else None), (python.group(1) if python else None)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data-dir", default=DEFAULT_DATA,
                        help="holds whatwg-encoding-labels.tsv and mime-charsets.tsv")
    parser.add_argument("--icu-aliases", help="a saved `uconv -l --canon` output to read instead")
    parser.add_argument("--out-dir", default=HERE, help="where the generated table goes")
    parser.add_argument("--check", action="store_true",
                        help="regenerate in memory and exit 1 if the committed file differs")
    parser.add_argument("--notes", action="store_true",
                        help="say where the sources disagree and which meaning was kept")
    args = parser.parse_args()
    mime = os.path.join(args.data_dir, "mime-charsets.tsv")
    whatwg_file = os.path.join(args.data_dir, "whatwg-encoding-labels.tsv")
    try:
        icu_version, icu_text = icu_alias_text(args.icu_aliases)
        if args.check:
            committed = committed_versions(os.path.join(args.out_dir, OUTPUT))
            if committed != (icu_version, PYTHON_VERSION):
                raise NotComparable(
                    f"{OUTPUT} was made with ICU {committed[0]} and Python {committed[1]}, "
                    f"this is ICU {icu_version} and Python {PYTHON_VERSION}")
        database = read_database(mime)
        exact, pythonic, notes = build(database, read_whatwg(whatwg_file),
                                       read_iana(parse_icu(icu_text), database),
                                       read_python(database))
        text = render([whatwg_file, mime], icu_version, exact, pythonic)
    except NotComparable as e:
        print(f"gen_encoding_aliases: nothing compared: {e}", file=sys.stderr)
        return NOT_COMPARABLE
    except (ParseError, OSError, ValueError) as e:
        print(f"gen_encoding_aliases: {e}", file=sys.stderr)
        return 2
    if args.notes:
        for note in notes:
            print(note)
    return finish({OUTPUT: text}, args.out_dir, args.check, "gen_encoding_aliases", COMMAND)


if __name__ == "__main__":
    sys.exit(main())
