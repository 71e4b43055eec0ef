#!/usr/bin/env python3
"""Writes the built-in daily index history "SP500_DJIA" from real data.

Usage: tools/make_sp500_djia.py [DATA_INDEX_FOLDER] [OUTPUT_CSV]
  DATA_INDEX_FOLDER  folder with GSPC.csv, DJI.csv and nyse_open_dates.txt
                     (default: ../shared/data/index, relative to the repository)
  OUTPUT_CSV         default: marketdata/resources/SP500_DJIA.csv

Run by hand; the build only embeds the committed output. The result is one
line per NYSE trading day from 18 Dec 1961 to 31 Dec 2021, newest first,
CR LF line ends, "yyyymmdd,<S&P 500 close, 2 decimals>,<DJIA close, up to 3>".
Rows of the sources that are not NYSE trading days (DJI.csv holds a Saturday)
are dropped; a trading day missing from either source is an error.
"""
import csv
import sys
from decimal import ROUND_HALF_UP, Decimal
from pathlib import Path

FIRST, LAST = "1961-12-18", "2021-12-31"
EXPECTED_DAYS = 15114


def closes(path, column):
    with open(path, newline="") as f:
        return {r["Date"]: r[column] for r in csv.DictReader(f) if FIRST <= r["Date"] <= LAST}


def fixed(text, decimals):
    return str(Decimal(text).quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP))


def djia(text):
    # Up to three decimals, trailing zeros dropped but at least one kept.
    s = fixed(text, 3).rstrip("0")
    return s + "0" if s.endswith(".") else s


def main():
    repo = Path(__file__).resolve().parent.parent
    src = Path(sys.argv[1]) if len(sys.argv) > 1 else repo.parent / "shared" / "data" / "index"
    out = Path(sys.argv[2]) if len(sys.argv) > 2 else repo / "marketdata" / "resources" / "SP500_DJIA.csv"
    with open(src / "nyse_open_dates.txt") as f:
        days = [d for d in (l.strip() for l in f) if FIRST <= d <= LAST]
    gspc = closes(src / "GSPC.csv", "Close")
    dji = closes(src / "DJI.csv", "Close")
    missing = [d for d in days if d not in gspc or d not in dji]
    if missing:
        sys.exit(f"no close for {len(missing)} trading days, first {missing[0]}")
    if len(days) != EXPECTED_DAYS:
        sys.exit(f"{len(days)} trading days, expected {EXPECTED_DAYS}")
    lines = ["Date,SP500,DJIA"]
    for d in reversed(days):
        lines.append(f"{d.replace('-', '')},{fixed(gspc[d], 2)},{djia(dji[d])}")
    out.write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))
    print(f"{out}: {len(days)} days, {lines[1]} ... {lines[-1]}", file=sys.stderr)


if __name__ == "__main__":
    main()
