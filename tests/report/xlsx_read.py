"""Reads workbooks with openpyxl and prints what a test needs to check as JSON.

usage: xlsx_read.py FILE...
One JSON object per file, keyed by the file: entries (name, deflated) and their
texts, sheet name, widths, merges and every cell with its formula, cached value and look.
"""
import json
import sys
import zipfile

import openpyxl


def colour(c):
    return c.rgb if c is not None and c.type == "rgb" else None


def look(cell):
    f, b, a, fill = cell.font, cell.border, cell.alignment, cell.fill
    sides = [b.left, b.right, b.top, b.bottom]
    return {
        "number_format": cell.number_format,
        "size": f.sz,
        "bold": bool(f.b),
        "italic": bool(f.i),
        "font_colour": colour(f.color),
        "font_name": f.name,
        "boxed": all(s.style == "thin" and colour(s.color) == "FFBFBFBF" for s in sides),
        "any_border": any(s.style for s in sides),
        "fill": fill.fgColor.rgb if fill.fill_type == "solid" else fill.fill_type,
        "align": a.horizontal,
    }


def read(path):
    with zipfile.ZipFile(path) as z:
        entries = [[i.filename, i.compress_type == zipfile.ZIP_DEFLATED] for i in z.infolist()]
        parts = {i.filename: z.read(i).decode("utf-8") for i in z.infolist()}
    formulas = openpyxl.load_workbook(path)
    cached = openpyxl.load_workbook(path, data_only=True)
    ws, wv = formulas.worksheets[0], cached.worksheets[0]
    cells = {}
    # The cells the file holds: iterating rows would make up the empty ones.
    for (row, col), cell in sorted(ws._cells.items()):
        entry = {"value": wv.cell(row, col).value, "type": cell.data_type}
        if cell.data_type == "f":
            entry["formula"] = cell.value
        entry.update(look(cell))
        cells[cell.coordinate] = entry
    widths = {k: d.width for k, d in ws.column_dimensions.items() if d.customWidth}
    return {
        "sheets": formulas.sheetnames,
        "entries": entries,
        "widths": widths,
        "merges": [str(r) for r in ws.merged_cells.ranges],
        "gridlines": ws.sheet_view.showGridLines,
        "full_calc_on_load": formulas.calculation.fullCalcOnLoad,
        "cells": cells,
        "parts": parts,
    }


def main():
    print(json.dumps({p: read(p) for p in sys.argv[1:]}))


if __name__ == "__main__":
    main()
