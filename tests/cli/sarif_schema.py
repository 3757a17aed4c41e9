#!/usr/bin/env python3
"""quornel check --format sarif against the SARIF 2.1.0 JSON schema.

    sarif_schema.py QUORNEL SCHEMA WORKDIR

Checks a small tree whose findings exercise every part of the log (several
rules, a finding with a fix and one without, names with a space and
Japanese) and validates the log with jsonschema (Debian's
python3-jsonschema). Exit 77 (skipped) when the schema or the module is
missing.
"""
import json
import os
import shutil
import subprocess
import sys


def main():
    quornel, schema_path, work = (os.path.abspath(a) for a in sys.argv[1:4])
    try:
        import jsonschema
    except ImportError:
        print('jsonschema is not installed (Debian: python3-jsonschema)')
        return 77
    if not os.path.exists(schema_path):
        print(f'{schema_path}: no schema here')
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, 'docs'))
    files = {
        'a b.txt': '\u301c\u2122 \u304b\u3099\n',
        os.path.join('docs', '\u65e5\u672c.txt'): '\uff76\uff9e\u525d\n',
    }
    for name, text in files.items():
        with open(os.path.join(work, name), 'w', encoding='utf-8') as f:
            f.write(text)
    rules = ['shift_jis', 'nfc', 'hankaku-kana', 'jis-charset', 'ansi']
    command = [quornel, 'check', '--format', 'sarif', '--no-config'] + [a for r in rules for a in ('--rule', r)] + ['.']
    run = subprocess.run(command, cwd=work, capture_output=True)
    if run.returncode != 1:
        print(f'exit status {run.returncode}: {run.stderr.decode(errors="replace")}')
        return 1
    log = json.loads(run.stdout)
    with open(schema_path, encoding='utf-8') as f:
        schema = json.load(f)
    validator = jsonschema.validators.validator_for(schema)  # the draft the schema names
    validator.check_schema(schema)
    errors = sorted(validator(schema).iter_errors(log), key=lambda e: list(e.path))
    for error in errors:
        print(f'{"/".join(map(str, error.path))}: {error.message}')
    results = log['runs'][0]['results']
    fixes = sum(1 for r in results if 'fixes' in r)
    ids = {r['ruleId'] for r in results}
    print(f'{len(results)} results, {fixes} with a fix, rules {sorted(ids)}')
    if errors or fixes == 0 or fixes == len(results) or len(ids) < 4:
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
