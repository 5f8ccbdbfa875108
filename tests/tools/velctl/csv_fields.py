#!/usr/bin/env python3
"""Reads a CSV file with Python's csv module and prints each record as its fields' bytes in
hex, separated by commas, one record per line: a reader other than velctl's own."""
import csv
import sys

with open(sys.argv[1], newline="", encoding="latin-1") as table:
    for record in csv.reader(table, strict=True):
        print(",".join(field.encode("latin-1").hex() for field in record))
