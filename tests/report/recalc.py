"""Recalculates workbooks in LibreOffice and compares every formula's value.

usage: recalc.py WORKDIR [--exact FILE...] [--six-digits FILE...] [--what-if JSON]
Exact files must recalculate to their cached values (to rounding in the last
bits); six-digit files cache their numbers with six significant digits and must
recalculate to the same six digits. --what-if maps files to cell edits
({"file": {"B15": 0.1}}): a copy with the edits typed in is recalculated and
its formulas' values reported, keyed by the file followed by " edited". All files go through one headless LibreOffice run (it is slow to start), with a
profile of its own under WORKDIR that recalculates OOXML files on loading. Prints
one JSON object keyed by file: the number of formulas checked and every cell
whose value in LibreOffice differs from the one written.
"""
import argparse
import json
import os
import subprocess

import openpyxl

PROFILE_SETTINGS = """<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
"""


def same(a, b, six_digits):
    a = "" if a is None else a
    b = "" if b is None else b
    if isinstance(a, bool) or isinstance(b, bool):
        return a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        if six_digits:
            return "%g" % a == "%g" % b
        return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))
    return a == b


def compare(original, recalculated, six_digits):
    """Formulas must recalculate to their cached values; every other cell must
    read back in LibreOffice as it was written."""
    formulas = openpyxl.load_workbook(original).worksheets[0]
    cached = openpyxl.load_workbook(original, data_only=True).worksheets[0]
    fresh = openpyxl.load_workbook(recalculated, data_only=True).worksheets[0]
    checked, mismatches = 0, []
    for row in formulas.iter_rows():
        for cell in row:
            ref = cell.coordinate
            was, now = cached[ref].value, fresh[ref].value
            is_formula = cell.data_type == "f"
            checked += is_formula
            if not same(was, now, six_digits and is_formula):
                mismatches.append({"cell": ref, "formula": cell.value if is_formula else None,
                                   "cached": was, "recalculated": now})
    return {"formulas": checked, "mismatches": mismatches, "values": values(recalculated, formulas)}


def values(recalculated, formulas):
    """The recalculated value of every formula cell."""
    fresh = openpyxl.load_workbook(recalculated, data_only=True).worksheets[0]
    return {cell.coordinate: fresh[cell.coordinate].value
            for row in formulas.iter_rows() for cell in row if cell.data_type == "f"}


def edited_copy(path, edits, folder):
    """The workbook with edits typed in, saved as a spreadsheet user would."""
    book = openpyxl.load_workbook(path)
    for ref, value in edits.items():
        book.worksheets[0][ref] = value
    copy = os.path.join(folder, "edited-" + os.path.basename(path))
    book.save(copy)
    return copy


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("workdir")
    parser.add_argument("--exact", nargs="*", default=[])
    parser.add_argument("--six-digits", nargs="*", default=[])
    parser.add_argument("--what-if", default="{}")
    args = parser.parse_args()
    workdir, files = args.workdir, args.exact + args.six_digits
    edits = os.path.join(workdir, "edits")
    os.makedirs(edits, exist_ok=True)
    what_if = {path: edited_copy(path, cells, edits) for path, cells in json.loads(args.what_if).items()}
    profile = os.path.join(workdir, "profile")
    os.makedirs(os.path.join(profile, "user"), exist_ok=True)
    with open(os.path.join(profile, "user", "registrymodifications.xcu"), "w") as f:
        f.write(PROFILE_SETTINGS)
    out = os.path.join(workdir, "recalculated")
    os.makedirs(out, exist_ok=True)
    run = subprocess.run(
        ["timeout", "300", "soffice", "--headless", "--norestore",
         "-env:UserInstallation=file://" + os.path.abspath(profile),
         "--convert-to", "xlsx:Calc MS Excel 2007 XML", "--outdir", out] + files + list(what_if.values()),
        capture_output=True, text=True)
    result = {}
    for path in files:
        converted = os.path.join(out, os.path.basename(path))
        if not os.path.exists(converted):
            result[path] = {"error": "LibreOffice wrote no recalculated copy (exit %d): %s %s"
                            % (run.returncode, run.stdout.strip(), run.stderr.strip())}
            continue
        result[path] = compare(path, converted, path in args.six_digits)
    for path, copy in what_if.items():
        converted = os.path.join(out, os.path.basename(copy))
        if not os.path.exists(converted):
            result[path + " edited"] = {"error": "LibreOffice wrote no recalculated copy of " + copy}
            continue
        result[path + " edited"] = {"values": values(converted, openpyxl.load_workbook(path).worksheets[0])}
    print(json.dumps(result, default=str))


if __name__ == "__main__":
    main()
