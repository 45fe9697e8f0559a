#!/usr/bin/python3
"""Turns the measurements of `brisvane-host analyze` into PNG sheets and a Markdown table.

Usage: plot_presets.py DATA --out PLOTS_DIR --markdown PRESETS_MD

DATA holds presets.tsv (row number and name of each factory preset, tab-separated) and, for
each row, a folder named by its row number with what analyze wrote there (response.csv,
transfer.csv, harmonics.csv, summary.json). Written: one sheet per preset (response, transfer
curve, harmonics), one overview per family of the factory table, and the Markdown table.

The PNGs are reproducible: the same measurements give the same bytes (no time stamp, no
version text, one fixed font).
"""

import argparse
import csv
import io
import json
import math
import os
import re
import sys

import matplotlib

matplotlib.use("Agg")

import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.ticker import FixedLocator, FuncFormatter, NullLocator  # noqa: E402
from PIL import Image  # noqa: E402  (python3-pil, which python3-matplotlib depends on)

# The factory table groups its rows by name; a preset's first word names its family.
FAMILIES = [
    ("Init", ["Init"]),
    ("Console", ["Console"]),
    ("Drums", ["Kick", "Snare", "Clap", "Hi-Hat", "Drum", "Perc"]),
    ("Bass", ["Bass", "Sub"]),
    ("Lead and synth", ["Lead", "Pluck", "Synth"]),
    ("Pad", ["Pad"]),
    ("Vocal", ["Vocal"]),
    ("Master", ["Master"]),
    ("FX", ["FX"]),
]

DPI = 100
SHEET_SIZE = (15.0, 4.5)  # inches: 1500 x 450 pixels
OVERVIEW_SIZE = (12.0, 4.6)
FREQUENCY_TICKS = [20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000]
HARMONICS_SHOWN = range(2, 11)
DBC_FLOOR = -140.0

plt.rcParams.update(
    {
        "font.family": "DejaVu Sans",
        "font.size": 9,
        "axes.titlesize": 10,
        "axes.grid": True,
        "grid.alpha": 0.35,
        "axes.spines.top": False,
        "axes.spines.right": False,
        "legend.fontsize": 7.5,
        "legend.frameon": False,
        "savefig.dpi": DPI,
        "path.simplify": False,
    }
)


def family_of(name):
    first = name.split(" ")[0]
    for family, words in FAMILIES:
        if first in words:
            return family
    sys.exit(f"plot_presets.py: no family for the preset {name!r}: add its first word to FAMILIES")


def slug(name):
    return re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")


def read_csv(path):
    with open(path, newline="") as f:
        return [{k: float(v) for k, v in row.items()} for row in csv.DictReader(f)]


class Preset:
    def __init__(self, row, name, folder):
        self.row = row
        self.name = name
        self.family = family_of(name)
        self.slug = slug(name)
        self.response = read_csv(os.path.join(folder, "response.csv"))
        self.transfer = read_csv(os.path.join(folder, "transfer.csv"))
        self.harmonics = read_csv(os.path.join(folder, "harmonics.csv"))
        self.waveform = read_csv(os.path.join(folder, "waveform.csv"))
        with open(os.path.join(folder, "summary.json")) as f:
            self.summary = json.load(f)

    @property
    def settings(self):
        return self.summary["settings"]

    def describe_settings(self):
        s = self.settings
        text = f"input {s['input']:+.1f} dB, drive {100 * s['drive']:.0f} %, output {s['output']:+.1f} dB"
        return text + (", bypass on" if s["bypass"] >= 0.5 else "")

    def describe_reference(self):
        r = self.summary["reference"]
        return (
            f"level change {r['level_change_db']:+.2f} dB, THD {format_percent(r['thd_percent'])} "
            f"(1 kHz at {r['input_dbfs']:.0f} dBFS)"
        )


def db(linear):
    return 20 * math.log10(linear) if linear > 0 else -200.0


def format_percent(value):
    if value < 0.001:
        return "< 0.001 %"
    if value < 0.1:
        return f"{value:.3f} %"
    if value < 10:
        return f"{value:.2f} %"
    return f"{value:.1f} %"


def frequency_label(f, _position=None):
    return f"{f / 1000:g}k" if f >= 1000 else f"{f:g}"


def setup_response_axes(ax, title):
    ax.set_xscale("log")
    ax.set_xlim(20, 20000)
    ax.xaxis.set_major_locator(FixedLocator(FREQUENCY_TICKS))
    ax.xaxis.set_major_formatter(FuncFormatter(frequency_label))
    ax.xaxis.set_minor_locator(NullLocator())
    ax.set_xlabel("frequency (Hz)")
    ax.set_ylabel("gain (dB)")
    ax.set_title(title)


def limit_db_axis(ax, values, margin=1.0, least_span=4.0):
    low, high = min(values) - margin, max(values) + margin
    if high - low < least_span:
        middle = (low + high) / 2
        low, high = middle - least_span / 2, middle + least_span / 2
    ax.set_ylim(low, high)


def setup_transfer_axes(ax, title):
    ax.set_xlim(-60, 6)
    ax.set_ylim(-66, 3)
    ax.plot([-60, 6], [-60, 6], color="0.6", linewidth=0.8, linestyle=":")
    ax.axhline(0.0, color="0.4", linewidth=0.8, linestyle="--")
    ax.set_xlabel("input (dBFS, sine peak)")
    ax.set_ylabel("output peak (dBFS)")
    ax.set_title(title)


def save(fig, path):
    """Writes the figure as a PNG of 64 colours (a quarter of the size of matplotlib's own, and
    as readable), with no text chunks: the bytes depend on the picture alone."""
    rendered = io.BytesIO()
    fig.savefig(rendered, format="png", dpi=DPI, metadata={"Software": None})
    plt.close(fig)
    rendered.seek(0)
    with Image.open(rendered) as image:
        palette = image.convert("RGB").quantize(colors=64, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)
        palette.save(path, format="PNG", optimize=True)


def plot_sheet(preset, path):
    fig, (response_ax, transfer_ax, cycle_ax, harmonics_ax) = plt.subplots(
        1, 4, figsize=SHEET_SIZE, gridspec_kw={"width_ratios": [1.0, 1.0, 0.85, 1.15]}, layout="constrained"
    )
    fig.suptitle(
        f"{preset.name}: {preset.describe_settings()}    {preset.describe_reference()}",
        fontsize=10.5,
        fontweight="bold",
    )

    frequencies = [p["frequency_hz"] for p in preset.response]
    gains = [p["gain_db"] for p in preset.response]
    setup_response_axes(response_ax, f"Response at {preset.summary['response']['input_dbfs']:.0f} dBFS")
    response_ax.plot(frequencies, gains, color="tab:blue", linewidth=1.6)
    limit_db_axis(response_ax, gains)

    inputs = [p["input_dbfs"] for p in preset.transfer]
    setup_transfer_axes(transfer_ax, "Transfer curve at 1 kHz")
    transfer_ax.plot(inputs, [db(p["output_positive_peak"]) for p in preset.transfer], color="tab:red", linewidth=1.4,
                     label="positive peak")
    transfer_ax.plot(inputs, [db(p["output_negative_peak"]) for p in preset.transfer], color="tab:blue", linewidth=1.4,
                     linestyle="--", label="negative peak")
    transfer_ax.legend(loc="upper left")

    # One cycle, output sample against input sample: the knee and the asymmetry as they are.
    cycle_levels = [level for level in sorted({p["input_dbfs"] for p in preset.waveform}) if level >= -12]
    cycle_colours = plt.get_cmap("viridis")
    for i, level in enumerate(cycle_levels):
        points = [p for p in preset.waveform if p["input_dbfs"] == level]
        points.append(points[0])
        cycle_ax.plot([p["input"] for p in points], [p["output"] for p in points], linewidth=1.3,
                      color=cycle_colours(0.35 + 0.65 * i / max(1, len(cycle_levels) - 1)), label=f"{level:+.0f} dBFS")
    shown = [p for p in preset.waveform if p["input_dbfs"] in cycle_levels]
    widest = max(abs(p["input"]) for p in shown)
    tallest = max(max(abs(p["output"]) for p in shown), 1e-6)
    cycle_ax.set_xlim(-1.05 * widest, 1.05 * widest)
    cycle_ax.set_ylim(-1.15 * tallest, 1.15 * tallest)
    cycle_ax.set_xlabel("input sample")
    cycle_ax.set_ylabel("output sample")
    cycle_ax.set_title("One cycle of 1 kHz")
    cycle_ax.legend(loc="upper left")

    levels = sorted({p["input_dbfs"] for p in preset.harmonics})
    by_level = {level: {} for level in levels}
    for p in preset.harmonics:
        by_level[p["input_dbfs"]][int(p["harmonic"])] = p["level_dbc"]
    thd = {h["input_dbfs"]: h["thd_percent"] for h in preset.summary["harmonics"]}

    width = 0.8 / len(levels)
    colours = plt.get_cmap("viridis")
    for i, level in enumerate(levels):
        xs = [h - 0.4 + (i + 0.5) * width for h in HARMONICS_SHOWN if h in by_level[level]]
        heights = [max(by_level[level][h], DBC_FLOOR) - DBC_FLOOR for h in HARMONICS_SHOWN if h in by_level[level]]
        harmonics_ax.bar(xs, heights, width=width, bottom=DBC_FLOOR, color=colours(i / max(1, len(levels) - 1)),
                         label=f"{level:+.0f} dBFS: THD {format_percent(thd[level])}")
    harmonics_ax.set_xticks(list(HARMONICS_SHOWN))
    harmonics_ax.set_xlim(1.4, HARMONICS_SHOWN[-1] + 0.6)
    harmonics_ax.set_ylim(DBC_FLOOR, 0)
    harmonics_ax.set_xlabel("harmonic of 1 kHz")
    harmonics_ax.set_ylabel("level (dBc)")
    harmonics_ax.set_title("Harmonics by input level")
    harmonics_ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.2), ncol=3, columnspacing=1.0)

    save(fig, path)


def plot_overview(family, presets, path):
    fig, (response_ax, transfer_ax, thd_ax) = plt.subplots(1, 3, figsize=OVERVIEW_SIZE)
    fig.suptitle(f"{family}: {len(presets)} preset{'s' if len(presets) != 1 else ''} compared", fontsize=11,
                 fontweight="bold", y=0.98)
    colours = plt.get_cmap("tab10")

    setup_response_axes(response_ax, "Response at -40 dBFS")
    setup_transfer_axes(transfer_ax, "Transfer curve at 1 kHz (peak)")
    all_gains = []
    for i, preset in enumerate(presets):
        colour = colours(i % 10)
        gains = [p["gain_db"] for p in preset.response]
        all_gains += gains
        response_ax.plot([p["frequency_hz"] for p in preset.response], gains, color=colour, linewidth=1.3)
        transfer_ax.plot([p["input_dbfs"] for p in preset.transfer], [p["output_peak_dbfs"] for p in preset.transfer],
                         color=colour, linewidth=1.3)
        thd_ax.plot([p["input_dbfs"] for p in preset.transfer], [max(p["thd_db"], -160.0) for p in preset.transfer],
                    color=colour, linewidth=1.3, label=preset.name)
    limit_db_axis(response_ax, all_gains)

    thd_ax.set_xlim(-60, 6)
    thd_ax.set_ylim(-160, 0)
    thd_ax.set_xlabel("input (dBFS, sine peak)")
    thd_ax.set_ylabel("THD (dB)")
    thd_ax.set_title("THD of 1 kHz by input level")

    fig.legend(loc="lower center", ncol=min(len(presets), 5), bbox_to_anchor=(0.5, 0.0))
    rows = (len(presets) + 4) // 5
    fig.tight_layout(rect=(0, 0.04 + 0.045 * rows, 1, 0.95))
    save(fig, path)


def write_markdown(presets, families, plots_dir, path):
    link = os.path.relpath(plots_dir, os.path.dirname(os.path.abspath(path)))
    lines = [
        "# Factory presets",
        "",
        "What each factory preset does to a sine, measured through the built module with",
        "`brisvane-host analyze` (`tools/brisvane-host/README.md`). *Level change* is the output RMS over the",
        "input RMS for a 1 kHz sine at -18 dBFS (peak), *THD* the harmonics below Nyquist against the",
        "fundamental at the same level, both at 48 kHz. Each sheet shows the response at -40 dBFS, the",
        "transfer curve at 1 kHz, one cycle of 1 kHz (output against input) at the louder levels and",
        "the harmonics at six input levels. `bash scripts/make-plots.sh`",
        "regenerates this page and the pictures from the built module.",
        "",
        "| # | Preset | Family | Input | Drive | Output | Level change | THD | Sheet |",
        "|---:|---|---|---:|---:|---:|---:|---:|---|",
    ]
    for p in presets:
        s, r = p.settings, p.summary["reference"]
        lines.append(
            f"| {p.row} | {p.name} | {p.family} | {s['input']:+.1f} dB | {100 * s['drive']:.0f} % | {s['output']:+.1f} dB | "
            f"{r['level_change_db']:+.2f} dB | {format_percent(r['thd_percent'])} | [sheet]({link}/{p.slug}.png) |"
        )
    lines += ["", "## The families compared", ""]
    for family, members in families:
        lines += [f"### {family}", "", f"![{family}: the presets compared]({link}/family-{slug(family)}.png)", ""]
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("data")
    parser.add_argument("--out", required=True)
    parser.add_argument("--markdown", required=True)
    args = parser.parse_args()

    presets = []
    with open(os.path.join(args.data, "presets.tsv")) as f:
        for line in f:
            row, name = line.rstrip("\n").split("\t")
            folder = os.path.join(args.data, row)
            if os.path.isdir(folder):
                presets.append(Preset(int(row), name, folder))
    if not presets:
        sys.exit("plot_presets.py: no measurements in " + args.data)

    os.makedirs(args.out, exist_ok=True)
    for preset in presets:
        plot_sheet(preset, os.path.join(args.out, preset.slug + ".png"))

    families = []
    for family, _ in FAMILIES:
        members = [p for p in presets if p.family == family]
        if members:
            families.append((family, members))
            plot_overview(family, members, os.path.join(args.out, f"family-{slug(family)}.png"))

    write_markdown(presets, families, args.out, args.markdown)


if __name__ == "__main__":
    main()
