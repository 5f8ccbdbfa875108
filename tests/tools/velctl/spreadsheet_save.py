#!/usr/bin/env python3
"""Opens a velctl table as a spreadsheet would, changes cells and saves it the way Excel or
LibreOffice Calc writes CSV files.

Usage: spreadsheet_save.py IN OUT FORMAT [ADDRESS:COLUMN=VALUE ...]
FORMAT: excel-utf8 (Excel's "CSV UTF-8" in a Russian locale: BOM, ";", CRLF, the empty
columns it adds to the right), excel-1251 (Excel's plain "CSV" there: Windows-1251, ";",
CRLF), calc (LibreOffice Calc: UTF-8, ",", LF, every text quoted), calc-tab (Calc, tab).
"""
import csv
import io
import sys

source, target, form = sys.argv[1:4]
raw = open(source, "rb").read()
text = raw.decode("utf-8-sig")
dialect = csv.Sniffer().sniff(text.splitlines()[0], delimiters=",;\t")
rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=dialect.delimiter, strict=True))
header = rows[0]
for edit in sys.argv[4:]:
    where, value = edit.split("=", 1)
    address, column = where.split(":", 1)
    matching = [row for row in rows[1:] if row[0] == address]
    if len(matching) != 1:
        sys.exit(f"no row for {address}")
    matching[0][header.index(column)] = value

out = io.StringIO(newline="")
if form == "excel-utf8" or form == "excel-1251":
    writer = csv.writer(out, delimiter=";", lineterminator="\r\n")
    for row in rows:
        writer.writerow(row + ["", ""] if form == "excel-utf8" else row)
    if form == "excel-utf8":
        writer.writerow([""] * (len(header) + 2))
    data = out.getvalue().encode("utf-8-sig" if form == "excel-utf8" else "cp1251")
elif form in ("calc", "calc-tab"):
    writer = csv.writer(out, delimiter="," if form == "calc" else "\t", lineterminator="\n",
                        quoting=csv.QUOTE_NONNUMERIC if form == "calc" else csv.QUOTE_MINIMAL)
    writer.writerows(rows)
    data = out.getvalue().encode("utf-8")
else:
    sys.exit("unknown format " + form)
open(target, "wb").write(data)
