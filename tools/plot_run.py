#!/usr/bin/python3
"""Pictures of a run of the ea engine, as PNG files, without a display.

  plot_run.py convergence LOG.csv -o convergence.png [--log-y] [--title TEXT]
  plot_run.py front FRONT.csv -o front.png [--reference REF.csv | --dtlz N]
                                          [--generation G] [--objectives 1,2,3] [--title TEXT]

convergence reads the CSV log of EA::reports::csv_log. A single-objective log
(generation,evaluations,best,mean,seconds) gives the best and the mean cost against the
generation; a many-objective log (generation,evaluations,front0_size,ideal_f1..,seconds) gives
each component of the ideal point of the first front, and the size of that front on a second
axis; where the log has the indicator columns (hypervolume, igd) a second panel below draws
them. The legends stand beside the plots. A log that holds several runs (the generation starts
again at 0) is drawn for its last run.

front reads points with the columns f1, f2, ... (the CSV of EA::reports::front_csv, whose
generation column selects the generation: the last one unless --generation says otherwise, or
the CSV of the dtlz example's --csv). Two objectives are drawn in the plane, three in space;
--objectives picks which. The reference front is either a CSV of points with the same columns
(--reference) or the true front of DTLZ1 (the plane f1 + ... + fM = 0.5) or of DTLZ2 to DTLZ4
(the unit sphere), drawn from its formula (--dtlz).

Needs only Python 3 and matplotlib (Debian: python3-matplotlib, which brings numpy).
"""

import argparse
import csv
import math
import sys

import matplotlib
import numpy  # installed with matplotlib, which needs it

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402  (the backend must be chosen first)

DPI = 100


class UsageError(Exception):
    pass


def read_table(path):
    """Header names and rows of floats; a file without a header gets f1, f2, ..."""
    try:
        with open(path, newline="") as handle:
            rows = [row for row in csv.reader(handle) if row]
    except OSError as error:
        raise UsageError(f"cannot read {path}: {error.strerror}")
    if not rows:
        raise UsageError(f"{path} is empty")
    try:
        [float(cell) for cell in rows[0]]
        header = [f"f{k + 1}" for k in range(len(rows[0]))]
    except ValueError:
        header, rows = [cell.strip() for cell in rows[0]], rows[1:]
    table = []
    for number, row in enumerate(rows, start=2):
        if len(row) != len(header):
            raise UsageError(f"{path}, line {number}: {len(row)} values under {len(header)} column names")
        try:
            table.append([float(cell) for cell in row])
        except ValueError:
            raise UsageError(f"{path}, line {number}: a value is not a number")
    if not table:
        raise UsageError(f"{path} has no rows")
    return header, table


def column(header, table, name, path):
    if name not in header:
        raise UsageError(f"{path} has no column {name} (its columns: {', '.join(header)})")
    k = header.index(name)
    return [row[k] for row in table]


def last_run(header, table):
    """The rows from the last generation 0 on."""
    generations = column(header, table, "generation", "the log")
    starts = [i for i, g in enumerate(generations) if g == 0]
    return table[starts[-1]:] if starts else table


def finite_points(xs, ys):
    """The (x, y) pairs whose y is finite (a log writes inf where a front had no finite member)."""
    pairs = [(x, y) for x, y in zip(xs, ys) if math.isfinite(y)]
    return [x for x, _ in pairs], [y for _, y in pairs]


def legend_beside(axes, handles):
    """One legend for the lines of an axes and its twin, outside on the right, where it covers none."""
    axes.legend(handles, [handle.get_label() for handle in handles], loc="upper left", bbox_to_anchor=(1.16, 1.0),
                borderaxespad=0.0, fontsize="small")


def plot_indicators(axes, header, table, generation, path):
    """The hypervolume (left axis) and the IGD (right axis, logarithmic where it can be) of each row."""
    handles = []
    first = axes
    if "hypervolume" in header:
        xs, ys = finite_points(generation, column(header, table, "hypervolume", path))
        handles += axes.plot(xs, ys, color="tab:green", label="hypervolume (higher is better)")
        axes.set_ylabel("hypervolume")
    if "igd" in header:
        igd_axes = axes.twinx() if handles else axes
        xs, ys = finite_points(generation, column(header, table, "igd", path))
        handles += igd_axes.plot(xs, ys, color="tab:purple", linestyle="--", label="IGD (lower is better)")
        igd_axes.set_ylabel("IGD")
        if ys and all(y > 0 for y in ys):
            igd_axes.set_yscale("log")
    first.grid(True, alpha=0.3)
    legend_beside(first, handles)


def plot_convergence(arguments):
    header, table = read_table(arguments.csv)
    table = last_run(header, table)
    generation = column(header, table, "generation", arguments.csv)
    if "best" in header:
        figure, axes = plt.subplots(figsize=(6.4, 4.0))
        axes.plot(generation, column(header, table, "best", arguments.csv), label="best cost")
        axes.plot(generation, column(header, table, "mean", arguments.csv), label="mean cost", linestyle="--")
        axes.set_ylabel("cost")
        axes.legend(loc="upper right")
        bottom = axes
    else:
        ideal = [name for name in header if name.startswith("ideal_f")]
        if not ideal:
            raise UsageError(f"{arguments.csv} has neither a best column nor ideal_f columns; is it a csv_log?")
        indicators = "hypervolume" in header or "igd" in header
        figure, panels = plt.subplots(2 if indicators else 1, 1, figsize=(8.4, 6.8 if indicators else 4.2),
                                      sharex=True, squeeze=False)
        axes = panels[0][0]
        handles = []
        for name in ideal:
            handles += axes.plot(generation, column(header, table, name, arguments.csv),
                                 label=f"ideal point, {name[6:]}")
        axes.set_ylabel("smallest objective value\nin the first front")
        sizes = axes.twinx()
        handles += sizes.plot(generation, column(header, table, "front0_size", arguments.csv), color="grey",
                              linestyle=":", label="first front size")
        sizes.set_ylabel("members in the first front")
        legend_beside(axes, handles)
        bottom = axes
        if indicators:
            bottom = panels[1][0]
            plot_indicators(bottom, header, table, generation, arguments.csv)
    if arguments.log_y:
        drawn = [y for line in axes.get_lines() for y in line.get_ydata()]
        if any(not y > 0 for y in drawn):
            raise UsageError(f"{arguments.csv} holds values that are not above 0; leave --log-y out")
        axes.set_yscale("log")
    bottom.set_xlabel("generation")
    axes.grid(True, alpha=0.3)
    axes.set_title(arguments.title or "Convergence")
    figure.tight_layout()
    figure.savefig(arguments.output, dpi=DPI)


def chosen_objectives(header, requested, path):
    names = [name for name in header if name.startswith("f") and name[1:].isdigit()]
    if requested:
        try:
            wanted = [f"f{int(k)}" for k in requested.split(",")]
        except ValueError:
            raise UsageError(f"--objectives needs numbers separated by commas, got {requested!r}")
    else:
        wanted = names
    if len(wanted) not in (2, 3):
        raise UsageError(f"{path} has {len(names)} objectives; choose 2 or 3 of them with --objectives")
    for name in wanted:
        if name not in header:
            raise UsageError(f"{path} has no column {name}")
    return wanted


def front_points(arguments):
    header, table = read_table(arguments.csv)
    if "generation" in header:
        generations = column(header, table, "generation", arguments.csv)
        wanted = arguments.generation if arguments.generation is not None else max(generations)
        table = [row for row, g in zip(table, generations) if g == wanted]
        if not table:
            raise UsageError(f"{arguments.csv} holds no front of generation {wanted:g}")
        label = f"first front, generation {int(wanted)}"
    else:
        if arguments.generation is not None:
            raise UsageError(f"{arguments.csv} has no generation column; leave --generation out")
        label = "first front"
    names = chosen_objectives(header, arguments.objectives, arguments.csv)
    return names, [column(header, table, name, arguments.csv) for name in names], label


def dtlz_reference(problem, dimensions, objective_count):
    """The true front of DTLZ1 (a plane) or DTLZ2-4 (the unit sphere), as lines or a surface."""
    steps = 40
    if dimensions == 2 and objective_count != 2:
        raise UsageError("--dtlz with two objectives drawn needs a front of two objectives")
    if dimensions == 2:
        t = [i / steps for i in range(steps + 1)]
        if problem == 1:
            return [[0.5 * (1 - s) for s in t], [0.5 * s for s in t]]
        return [[math.cos(0.5 * math.pi * s) for s in t], [math.sin(0.5 * math.pi * s) for s in t]]
    if objective_count != 3:
        raise UsageError("--dtlz with three objectives drawn needs a front of three objectives")
    u = [[i / steps for _ in range(steps + 1)] for i in range(steps + 1)]
    v = [[j / steps for j in range(steps + 1)] for _ in range(steps + 1)]
    if problem == 1:
        x = [[0.5 * (1 - a) for a, b in zip(ru, rv)] for ru, rv in zip(u, v)]
        y = [[0.5 * a * (1 - b) for a, b in zip(ru, rv)] for ru, rv in zip(u, v)]
        z = [[0.5 * a * b for a, b in zip(ru, rv)] for ru, rv in zip(u, v)]
    else:
        half = 0.5 * math.pi
        x = [[math.cos(half * a) for a, b in zip(ru, rv)] for ru, rv in zip(u, v)]
        y = [[math.sin(half * a) * math.cos(half * b) for a, b in zip(ru, rv)] for ru, rv in zip(u, v)]
        z = [[math.sin(half * a) * math.sin(half * b) for a, b in zip(ru, rv)] for ru, rv in zip(u, v)]
    return [x, y, z]


def plot_front(arguments):
    names, points, label = front_points(arguments)
    dimensions = len(names)
    reference, reference_label = None, None
    if arguments.reference:
        header, table = read_table(arguments.reference)
        reference = [column(header, table, name, arguments.reference) for name in names]
        reference_label = "reference front"
    elif arguments.dtlz:
        header, _ = read_table(arguments.csv)
        objective_count = len([n for n in header if n.startswith("f") and n[1:].isdigit()])
        if arguments.objectives:
            raise UsageError("--dtlz draws the whole front; leave --objectives out")
        reference = dtlz_reference(arguments.dtlz, dimensions, objective_count)
        reference_label = f"true front of DTLZ{arguments.dtlz}"

    if dimensions == 2:
        figure, axes = plt.subplots(figsize=(5.6, 4.8))
        if reference is not None:
            style = "-" if arguments.dtlz else "."
            axes.plot(reference[0], reference[1], style, color="grey", label=reference_label)
        axes.scatter(points[0], points[1], s=14, color="tab:blue", label=label, zorder=3)
        axes.set_xlabel(names[0])
        axes.set_ylabel(names[1])
        axes.grid(True, alpha=0.3)
    else:
        figure = plt.figure(figsize=(6.0, 5.4))
        axes = figure.add_subplot(projection="3d")
        if reference is not None and arguments.dtlz:
            axes.plot_wireframe(*[numpy.array(grid) for grid in reference], color="grey", linewidth=0.4, rstride=4, cstride=4, label=reference_label)
        elif reference is not None:
            axes.scatter(*reference, s=3, color="grey", alpha=0.5, label=reference_label)
        axes.scatter(*points, s=14, color="tab:blue", depthshade=False, label=label)
        axes.set_xlabel(names[0])
        axes.set_ylabel(names[1])
        axes.set_zlabel(names[2])
        axes.view_init(elev=25, azim=45)
    axes.legend(loc="upper right")
    axes.set_title(arguments.title or "First front")
    figure.tight_layout()
    figure.savefig(arguments.output, dpi=DPI)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="Pictures of a run of the ea engine (PNG).")
    kinds = parser.add_subparsers(dest="kind", required=True)
    convergence = kinds.add_parser("convergence",
                                   help="best and mean cost (or ideal point and indicators) against generation")
    convergence.add_argument("csv", help="CSV log written by EA::reports::csv_log")
    convergence.add_argument("-o", "--output", required=True, help="PNG file to write")
    convergence.add_argument("--log-y", action="store_true", help="logarithmic cost axis")
    convergence.add_argument("--title")
    front = kinds.add_parser("front", help="a front in 2-D or 3-D against a reference front")
    front.add_argument("csv", help="front CSV (columns f1, f2, ...; optionally generation and x1, ...)")
    front.add_argument("-o", "--output", required=True, help="PNG file to write")
    source = front.add_mutually_exclusive_group()
    source.add_argument("--reference", help="CSV of points of the reference front (columns f1, f2, ...)")
    source.add_argument("--dtlz", type=int, choices=[1, 2, 3, 4], help="draw the true front of this DTLZ problem")
    front.add_argument("--generation", type=float, help="the generation to draw (default: the last in the file)")
    front.add_argument("--objectives", help="the 2 or 3 objectives to draw, e.g. 1,3")
    front.add_argument("--title")
    return parser.parse_args(argv)


def main(argv):
    arguments = parse_arguments(argv)
    try:
        if arguments.kind == "convergence":
            plot_convergence(arguments)
        else:
            plot_front(arguments)
    except UsageError as error:
        print(f"plot_run.py: {error}", file=sys.stderr)
        return 2
    except OSError as error:
        print(f"plot_run.py: cannot write {arguments.output}: {error.strerror}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
