#!/usr/bin/env python3
"""Writes a workbook of samples with openpyxl, an independent writer: every
kind of cell a lab's sheet holds, in the column 备注 of a sample named for
it, and dates in 采样日期.

Usage: make_workbook_samples.py OUT.xlsx 1900|1904

openpyxl keeps every text as an inline string and no formula's value, so
one text is made a shared string (in runs, with a phonetic run) and one
formula given its value afterwards, in the XML, as other writers save them.
"""
import datetime
import re
import sys
import zipfile

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904

CLASSES = [">1.0mm", "1.0～0.5mm", "0.5～0.25mm", "0.25～0.10mm", "0.10～0.05mm",
           "0.05～0.01mm", "0.01～0.003mm", "0.003～0.001mm", "<0.001mm"]
HEADER = ["样品", "土粒密度", "土壤容重"] + CLASSES + ["采样日期", "备注"]
GRADING = [0, 5, 10, 20, 20, 20, 10, 10, 5]
DAY = datetime.datetime(2026, 3, 5)

# (sample, 备注, its number format or None, 采样日期)
ROWS = [
    ("a shared string", "层 一", None, DAY),
    ("an inline string", "内联 文本", None, DAY),
    ("a tenth", 0.1, None, DAY),
    ("a ten-millionth", 1e-7, None, DAY),
    ("nine digits before the point", 123456789.123, None, DAY),
    ("true", True, None, DAY),
    ("false", False, None, DAY),
    ("a formula with its value kept", "=1+1", None, DAY),
    ("a formula without its value", "=1+2", None, DAY),
    ("a date", datetime.datetime(2026, 3, 5), "yyyy-mm-dd", DAY),
    ("a date and time", datetime.datetime(2026, 3, 5, 14, 30, 15), "yyyy-mm-dd hh:mm:ss", DAY),
    ("a time of day", datetime.time(8, 15), "h:mm:ss", DAY),
    ("a date in a Chinese format", datetime.datetime(2026, 3, 5), 'yyyy"年"m"月"d"日"', DAY),
    ("a number whose format quotes a date letter", 5, '0" d"', DAY),
    ("a merged cell", "合并", None, DAY),
    ("the row the merge spans", None, None, DAY),
    ("an empty cell", None, None, DAY),
    ("a sampling date with its time of day", None, None, datetime.datetime(2026, 3, 5, 18, 0)),
]


def main():
    out, system = sys.argv[1], sys.argv[2]
    book = openpyxl.Workbook()
    if system == "1904":
        book.epoch = CALENDAR_MAC_1904
    sheet = book.active
    sheet.title = "样品"
    sheet.append(HEADER)
    for name, remark, number_format, day in ROWS:
        sheet.append([name, 2.65, 1.25] + GRADING + [day, remark])
        row = sheet.max_row
        sheet.cell(row, len(HEADER) - 1).number_format = "yyyy-mm-dd"
        if number_format:
            sheet.cell(row, len(HEADER)).number_format = number_format
        if name == "a merged cell":
            column = openpyxl.utils.get_column_letter(len(HEADER))
            sheet.merge_cells(f"{column}{row}:{column}{row + 1}")
    other = book.create_sheet("Sheet 二")
    other.append(HEADER)
    other.append(["on the second sheet", 2.65, 1.25] + GRADING + [DAY, "二"])
    book.save(out)
    keep_values(out)


SHARED_STRINGS = ('<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="1" '
                  'uniqueCount="1"><si><r><t>层</t></r><r><rPr><b/></rPr><t xml:space="preserve"> 一</t></r>'
                  '<rPh sb="0" eb="1"><t>céng</t></rPh></si></sst>')
SHARED_STRINGS_TYPE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings"
SHARED_STRINGS_CONTENT = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"


def replaced_once(pattern, replacement, text, what):
    text, count = re.subn(pattern, replacement, text)
    assert count == 1, what
    return text


def keep_values(path):
    """The shared string and the kept formula value, written into the XML."""
    with zipfile.ZipFile(path) as source:
        entries = {info.filename: source.read(info.filename).decode() for info in source.infolist()}
    remark = openpyxl.utils.get_column_letter(len(HEADER))
    shared_row = 2 + [row[0] for row in ROWS].index("a shared string")
    sheet = entries["xl/worksheets/sheet1.xml"]
    sheet = replaced_once(r'<c r="%s%d" t="inlineStr"><is>.*?</is></c>' % (remark, shared_row),
                          '<c r="%s%d" t="s"><v>0</v></c>' % (remark, shared_row), sheet, "the shared string's cell")
    sheet = replaced_once(r"<f>1\+1</f><v></v>", "<f>1+1</f><v>2</v>", sheet, "the formula's cell")
    entries["xl/worksheets/sheet1.xml"] = sheet
    entries["xl/sharedStrings.xml"] = SHARED_STRINGS
    entries["xl/_rels/workbook.xml.rels"] = replaced_once(
        "</Relationships>", '<Relationship Id="rIdShared" Type="%s" Target="sharedStrings.xml"/></Relationships>'
        % SHARED_STRINGS_TYPE, entries["xl/_rels/workbook.xml.rels"], "the workbook's relationships")
    entries["[Content_Types].xml"] = replaced_once(
        "</Types>", '<Override PartName="/xl/sharedStrings.xml" ContentType="%s"/></Types>' % SHARED_STRINGS_CONTENT,
        entries["[Content_Types].xml"], "the content types")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as target:
        for name, data in entries.items():
            target.writestr(name, data.encode())


if __name__ == "__main__":
    main()
