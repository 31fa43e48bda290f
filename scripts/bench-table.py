#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Formats the JSON of every benchmark program (and the memory measure) as one table: first the
# figures the program is held to, each with its target, then every benchmark that ran.
# Usage: bench-table.py <directory with *.json from --benchmark_out, and memory.json>
import json
import pathlib
import re
import sys

MS_PER_UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

# (figure, benchmark name pattern, what is compared with the target, target, unit). A row
# whose benchmark also gives "vs_copy_1thread" shows it beside: the same run against copying
# its bytes into fresh memory on one thread.
FIGURES = [
    ("Field generator, 1,000,000 records", r"^BM_FieldRunIntoText/1000000/", "vs_copy_allcores",
     2.0, "x all-core copy"),
    ("Field generator, 10,000,000 records", r"^BM_FieldRunIntoText/10000000/", "vs_copy_allcores",
     2.0, "x all-core copy"),
    ("Map generator, 1,000,000 records", r"^BM_MapGenerator/1000000/", "vs_copy_allcores", 2.0,
     "x all-core copy"),
    ("Map generator, 10,000,000 records", r"^BM_MapGenerator/10000000/", "vs_copy_allcores", 2.0,
     "x all-core copy"),
    ("Point dump, 2001 x 2001", r"^BM_PointDump2001", "vs_copy_allcores", 2.0, "x all-core copy"),
    ("Field run with rotation, tilt and spacing, 1,000,000 records", r"^BM_FieldRunPlaced1M",
     "vs_off", 3.0, "x all off"),
    ("Map run with a slope range, 1,000,000 objects", r"^BM_MapGrowth1M/option:0/placed:0/",
     "vs_off", 1.3, "x without it"),
    ("Map run with a density mask, 1,000,000 objects", r"^BM_MapGrowth1M/option:1/placed:0/",
     "vs_off", 1.2, "x without it"),
    ("Map run with clumps, 1,000,000 objects", r"^BM_MapGrowth1M/option:2/placed:0/", "vs_off",
     1.5, "x without it"),
    ("Map run with 100 clearings and 20 paths, 1,000,000 objects",
     r"^BM_MapGrowth1M/option:3/placed:0/", "vs_off", 1.3, "x without it"),
    ("Map run with spacing 1, 1,000,000 objects", r"^BM_MapSpacedAndSpecies1M/species:0/",
     "vs_off", 5.0, "x without it"),
    ("Map run of five species with bands, slopes and rooms, 1,000,000 objects",
     r"^BM_MapSpacedAndSpecies1M/species:1/", "vs_off", 5.0, "x without them"),
    ("Field run with spacing 3, 10,000,000 records on 20,000 x 20,000", r"^BM_FieldRunSpaced10M",
     "vs_off", 5.0, "x all off"),
    ("Field run with spacing 3, 10,000,000 records: memory added", r"^BM_FieldRunSpaced10M",
     "memory_vs_text", 2.0, "x its text"),
    ("Field run with spacing 3, 10,000,000 asked of a field that holds fewer, until it says so",
     r"^BM_FieldRunSaturated", "vs_fits", 2.0, "x a run that fits"),
    ("Field run of five species with bands, slopes and radii, 1,000,000 records",
     r"^BM_SpeciesField1M", "vs_one", 2.0, "x one plain species"),
    ("Species table of five rows read and checked", r"^BM_SpeciesTableRead", "ms", 1.0, "ms"),
    ("Main window Text1, 100,000-record run to paint", r"^BM_Form1Text1_Generate100000Records/replacing:0",
     "ms", 1000.0, "ms"),
    ("Map window Text1, 100,000-record run to paint", r"^BM_Text1_GenerateCode100000Records", "ms",
     1000.0, "ms"),
    ("Map window RichTextBox1, 500 x 500 dump to paint", r"^BM_RichTextBox1_Dump500x500", "ms",
     500.0, "ms"),
    ("Main window Text1, 1M-record run to first paint", r"^BM_Text1_ShowRun/records:1000000/", "ms",
     100.0, "ms"),
    ("Main window Text1, 4M-record run to first paint", r"^BM_Text1_ShowRun/records:4000000/", "ms",
     100.0, "ms"),
    ("Main window Text1, keystroke in 4M records", r"^BM_Text1_Action/records:4000000/action:0/",
     "ms", 16.0, "ms"),
    ("Main window Text1, scroll over 4M records", r"^BM_Text1_Action/records:4000000/action:1/",
     "ms", 16.0, "ms"),
    ("Main window Text1, select all of 4M records", r"^BM_Text1_Action/records:4000000/action:2/",
     "ms", 16.0, "ms"),
    ("Main window Text1, copy of 1M records until pasted",
     r"^BM_Text1_Action/records:1000000/action:3/", "ms", 500.0, "ms"),
    ("Main window Text1, copy of 4M records until pasted",
     r"^BM_Text1_Action/records:4000000/action:3/", "ms", 500.0, "ms"),
    ("Map window Text1, 1M-record run to first paint", r"^BM_MapText1_ShowRun/records:1000000/",
     "ms", 100.0, "ms"),
    ("Map window Text1, 4M-record run to first paint", r"^BM_MapText1_ShowRun/records:4000000/",
     "ms", 100.0, "ms"),
    ("Map window Text1, keystroke in 4M records", r"^BM_MapText1_Action/records:4000000/action:0/",
     "ms", 16.0, "ms"),
    ("Map window Text1, select all of 4M records",
     r"^BM_MapText1_Action/records:4000000/action:1/", "ms", 16.0, "ms"),
    ("Map window Text1, copy of 1M records until pasted",
     r"^BM_MapText1_Action/records:1000000/action:2/", "ms", 500.0, "ms"),
    ("RichTextBox1, 2001 x 2001 dump to first paint", r"^BM_RichTextBox1_Dump2001/to_idle:0/", "ms",
     100.0, "ms"),
    ("RichTextBox1, 2001 x 2001 dump to idle with its end shown",
     r"^BM_RichTextBox1_Dump2001/to_idle:1/", "ms", 500.0, "ms"),
    ("RichTextBox1, keystroke in the 2001 x 2001 dump", r"^BM_RichTextBox1_Action/action:0/", "ms",
     16.0, "ms"),
    ("RichTextBox1, scroll over the 2001 x 2001 dump", r"^BM_RichTextBox1_Action/action:1/", "ms",
     16.0, "ms"),
    ("RichTextBox1, select all of the 2001 x 2001 dump", r"^BM_RichTextBox1_Action/action:2/", "ms",
     16.0, "ms"),
    ("RichTextBox1, copy of the 2001 x 2001 dump until pasted", r"^BM_RichTextBox1_Action/action:3/",
     "ms", 500.0, "ms"),
    ("Main window Text1, first accessibility question after 4M records",
     r"^BM_Text1_FirstAccessibleQuestion/records:4000000/", "vs_copy", 4.0, "x copy"),
    ("Main window Text1, keystroke in 4M records with a tool listening",
     r"^BM_Text1_KeystrokeWithToolListening/records:4000000/", "ms", 16.0, "ms"),
    ("Main window Text1, 1M-record run pasted into another program (Xvfb), time",
     r"^BM_Text1_PasteIntoAnotherProgram/records:1000000/", "vs_xclip", 1.2, "x xclip"),
    ("Main window Text1, 1M-record run pasted into another program (Xvfb), peak above idle",
     r"^BM_Text1_PasteIntoAnotherProgram/records:1000000/", "peak_ratio", 1.5, "x text"),
    ("\"# of Trees\" holding 100M characters, repaint while focused",
     r"^BM_NumberBox_Action/chars:100000000/typing:0/", "ms", 16.0, "ms"),
    ("\"# of Trees\" holding 100M characters, keystroke", r"^BM_NumberBox_Action/chars:100000000/typing:1/",
     "ms", 16.0, "ms"),
    ("Show Heights, 2001 x 2001", r"^BM_ShowHeights2001", "ms", 20.0, "ms"),
    ("Brush press, r = 500", r"^BM_BrushPressRadius500", "ms", 10.0, "ms"),
    ("Preview frame, 1,000,000 dots", r"^BM_PreviewFrame1M/", "ms", 50.0, "ms"),
    ("3-D view frame, 2001 x 2001 ground alone", r"^BM_View3DFrame/objects:0/", "ms", 50.0, "ms"),
    ("3-D view frame, 2001 x 2001 ground and 10,000 objects (vs_ground: x ground alone)",
     r"^BM_View3DFrame/objects:10000/", "ms", 50.0, "ms"),
    ("3-D view frame, 2001 x 2001 ground and 100,000 objects (vs_ground: x ground alone)",
     r"^BM_View3DFrame/objects:100000/", "ms", 50.0, "ms"),
    ("3-D view frame, 2001 x 2001 ground and 1,000,000 objects, far ones as points",
     r"^BM_View3DFrame/objects:1000000/", "ms", 200.0, "ms"),
    ("3-D view, first frame after a 1,000,000-object run", r"^BM_View3DFirstFrame1M", "ms", 500.0,
     "ms"),
    ("Preview, 1,000,000-record run shown from the generator's values",
     r"^BM_PreviewShownAfterRun1M/one_thread:0/", "ms", 150.0, "ms"),
    ("Preview, bytes held per object of a 1,000,000-record run",
     r"^BM_PreviewShownAfterRun1M/one_thread:0/", "bytes_per_object", 32.0, "bytes"),
    ("Both views, 1,000,000-object map run shown from the generator's values (preview_drawn_ms)",
     r"^BM_ViewsShownAfterRun1M/read_back:0/", "ms", 150.0, "ms"),
    ("Both views, bytes held per object of a 1,000,000-object map run",
     r"^BM_ViewsShownAfterRun1M/read_back:0/", "bytes_per_object", 32.0, "bytes"),
    ("Map run of 1,000,000 objects leaving its values for the views, time",
     r"^BM_ViewsShownAfterRun1M/read_back:0/", "sink_vs_run", 1.15, "x without"),
    ("Both views, 1,000,000-object text read back on all cores and shown",
     r"^BM_ViewsShownAfterRun1M/read_back:1/", "ms", 500.0, "ms"),
    ("Map view frame, 30,000 x 30,000, zoom 1/64", r"^BM_MapViewFrame30000/1/", "ms", 16.0, "ms"),
    ("Map view frame, 30,000 x 30,000, zoom 1/16", r"^BM_MapViewFrame30000/4/", "ms", 16.0, "ms"),
    ("Map view frame, 30,000 x 30,000, zoom 1/4", r"^BM_MapViewFrame30000/16/", "ms", 16.0, "ms"),
    ("Map view frame, 30,000 x 30,000, zoom 1", r"^BM_MapViewFrame30000/64/", "ms", 16.0, "ms"),
    ("Map view frame, 30,000 x 30,000, zoom 4", r"^BM_MapViewFrame30000/256/", "ms", 16.0, "ms"),
    ("Map view frame, 30,000 x 30,000, zoom 32", r"^BM_MapViewFrame30000/2048/", "ms", 16.0, "ms"),
    ("Undo of a press, r = 5000 twips", r"^BM_UndoPressRadius5000", "ms", 10.0, "ms"),
    ("Map window press kept for undo, r = 5000 twips", r"^BM_WindowPressRadius5000", "ms", 10.0, "ms"),
    ("Map window Show Heights, whole 2001 x 2001", r"^BM_WindowShowHeights2001", "ms", 20.0, "ms"),
    ("Export, 2001 x 2001 PNG (vs_raw: x raw write)", r"^BM_ExportHeightMap2001", "ms", 250.0, "ms"),
    ("Import, 2001 x 2001 PNG (vs_raw: x raw read)", r"^BM_ImportHeightMap2001", "ms", 100.0, "ms"),
    ("Scene file, 1,000,000 records into 100 MB, read to written", r"^BM_SceneInsert1MInto100MB",
     "vs_copy", 3.0, "x copy"),
    ("quillow insert, 1,000,000 records into 100 MB, against cp of the result",
     r"^BM_InsertCommand1MInto100MB", "vs_cp", 3.0, "x cp"),
    ("quillow insert, 1,000,000 records into 100 MB: peak memory / result",
     r"^BM_InsertCommand1MInto100MB", "peak_vs_result", 1.5, "x result"),
    ("quillow plant, 1,000,000 records into 100 MB, against cp of the result",
     r"^BM_PlantCommand1MInto100MB", "vs_cp", 3.0, "x cp"),
    ("quillow plant, 1,000,000 records into 100 MB: peak memory / result",
     r"^BM_PlantCommand1MInto100MB", "peak_vs_result", 1.5, "x result"),
    ("Ground of a 2001 x 2001 map as .obj (MB in counters)", r"^BM_TerrainObj2001", "ms", 3000.0,
     "ms"),
    ("Command line field, 100,000,000 records to /dev/null", r"^BM_CommandLineFieldToDevNull/",
     "vs_write_loop", 2.0, "x write loop"),
    ("fBm, 8 octaves, 4097 x 4097, all cores (of one thread's time; speedup in counters)",
     r"^BM_Fbm4097/0/", "of_one_thread", 0.125, "x one thread"),
    ("fBm, 8 octaves, 4097 x 4097, all cores (of NumPy's time, same levels)", r"^BM_Fbm4097/0/",
     "of_numpy", 0.05, "x NumPy"),
    ("Thermal erosion, 100 iterations, 2049 x 2049", r"^BM_Thermal100On2049", "ms", 10000.0, "ms"),
    ("Ground of a 2001 x 2001 map as .obj, streamed to a file", r"^BM_TerrainObjStreamed2001",
     "vs_write", 2.0, "x writing its bytes"),
    ("Export Terrain of a 2001 x 2001 map as .obj: peak memory beyond the map",
     r"^BM_TerrainObjStreamed2001", "peak_beyond_map_MB", 64.0, "MB"),
]


def load(directory):
    runs = []
    for path in sorted(pathlib.Path(directory).glob("*_bench.json")):
        try:
            data = json.loads(path.read_text())
        except (OSError, ValueError) as error:
            print(f"{path.name}: no results ({error})", file=sys.stderr)
            continue
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate":
                continue
            b["program"] = path.stem
            b["ms"] = b.get("real_time", 0.0) * MS_PER_UNIT.get(b.get("time_unit", "ns"), 1e-6)
            runs.append(b)
    return runs


def counters(b):
    skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads",
            "iterations", "real_time", "cpu_time", "time_unit", "family_index",
            "per_family_instance_index", "program", "ms", "aggregate_name", "label",
            "error_occurred", "error_message"}
    shown = []
    for key, value in b.items():
        if key in skip or not isinstance(value, (int, float)):
            continue
        shown.append(f"{key}={value:.4g}")
    return " ".join(shown)


def duration(ms):
    if ms >= 1:
        return f"{ms:.1f} ms"
    if ms >= 1e-3:
        return f"{ms * 1e3:.1f} us"
    return f"{ms * 1e6:.1f} ns"


def main():
    directory = sys.argv[1]
    runs = load(directory)
    rows = []
    for figure, pattern, measure, target, unit in FIGURES:
        found = [b for b in runs if re.search(pattern, b["name"])]
        if not found:
            rows.append((figure, "not built", "", "", "", "", "", ""))
            continue
        b = found[0]
        if b.get("error_occurred"):
            rows.append((figure, "error: " + b.get("error_message", ""), "", "", "", "", "",
                         b["name"]))
            continue
        value = b["ms"] if measure == "ms" else b.get(measure, float("nan"))
        threads = b.get("writer_threads")
        also = b.get("vs_copy_1thread")
        rows.append((figure, f"{value:.3g} {unit}", f"<= {target:g} {unit}",
                     f"{value / target:.2f}", "ok" if value <= target else "OVER",
                     f"{also:.3g} x 1-thread copy" if also is not None else "",
                     f"{threads:g}" if threads else "", b["name"]))
    memory = pathlib.Path(directory, "memory.json")
    if memory.exists():
        m = json.loads(memory.read_text())
        rows.append(("Memory, 1,000,000-record run: peak above idle / text", f"{m['ratio']:.2f} x text",
                     "<= 2.5 x text", f"{m['ratio'] / 2.5:.2f}", "ok" if m["ratio"] <= 2.5 else "OVER",
                     "", "", f"peak {m['peak_kb']} kB, idle {m['idle_kb']} kB, text {m['text_bytes']} B"))
        # The main window alone on the offscreen platform (text1_memory) ...
        for key, figure in (("text1_shown_ratio", "Memory, Text1 showing 1,000,000 records / text"),
                            ("text1_copied_ratio", "Memory, Text1 after select all + copy / text")):
            if key not in m:
                rows.append((figure, "not measured", "", "", "", "", "", ""))
                continue
            rows.append((figure, f"{m[key]:.2f} x text", "<= 1.5 x text", f"{m[key] / 1.5:.2f}",
                         "ok" if m[key] <= 1.5 else "OVER", "", "",
                         f"shown {m['text1_shown_kb']} kB, after copy {m['text1_copied_kb']} kB, "
                         f"idle {m['text1_idle_kb']} kB, text {m['text1_text_bytes']} B"))
        # ... and the real program's windows on the platform the benchmarks ran on (Xvfb where it
        # started, which adds the X11 selections), by their peak (window_memory).
        for label, key, peak in (("shown", "window_shown_ratio", "window_shown_kb"),
                                 ("after Ctrl+A, Ctrl+C", "window_copied_ratio", "window_copied_kb")):
            figure = f"Memory, windows showing 1,000,000 records, {label}: peak above idle / text"
            ratio = m.get(key)
            if ratio is None:
                rows.append((figure, "not measured", "", "", "", "", "", ""))
                continue
            rows.append((figure, f"{ratio:.2f} x text", "<= 1.5 x text", f"{ratio / 1.5:.2f}",
                         "ok" if ratio <= 1.5 else "OVER", "", "",
                         f"peak {m[peak]} kB, idle {m['window_idle_kb']} kB, "
                         f"text {m['window_text_chars']} chars, {m['window_platform']}"))
    else:
        rows.append(("Memory, 1,000,000-record run", "not measured", "", "", "", "", "", ""))
    cli = pathlib.Path(directory, "cli.json")
    if cli.exists():
        c = json.loads(cli.read_text())
        mb = c["peak_kb"] * 1024 / 1e6
        rows.append(("Command line field, 100,000,000 records: peak memory", f"{mb:.1f} MB",
                     "<= 100 MB", f"{mb / 100:.2f}", "ok" if mb <= 100 else "OVER", "", "",
                     f"quillow field --records {c['records']} > /dev/null, {c['seconds']} s"))
        if "map_peak_kb" in c:
            mb = c["map_peak_kb"] * 1024 / 1e6
            rows.append(("Command line map, 100,000,000 records: peak memory", f"{mb:.1f} MB",
                         "<= 100 MB", f"{mb / 100:.2f}", "ok" if mb <= 100 else "OVER", "", "",
                         f"quillow map --objects {c['records']} > /dev/null, {c['map_seconds']} s"))
            above = (c["obj_peak_kb"] - c["grid_kb"]) * 1024 / 1e6
            rows.append(("Ground .obj of a 2001 x 2001 map, step 1: peak memory beyond the grid",
                         f"{above:.1f} MB", "<= 64 MB", f"{above / 64:.2f}",
                         "ok" if above <= 64 else "OVER", "", "",
                         f"peak {c['obj_peak_kb']} kB, grid {c['grid_kb']} kB, "
                         f"{c['obj_bytes']} bytes in {c['obj_seconds']} s"))
    else:
        rows.append(("Command line field, peak memory", "not measured", "", "", "", "", "", ""))

    header = ("Figure", "Measured", "Target", "Of target", "", "Also", "Threads", "From")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = "  ".join("-" * w for w in widths)
    platform = pathlib.Path(directory, "platform.txt")
    if platform.exists():
        print(f"Window benchmarks on: {platform.read_text().strip()}")
    print("  ".join(h.ljust(w) for h, w in zip(header, widths)))
    print(line)
    for r in rows:
        print("  ".join(str(c).ljust(w) for c, w in zip(r, widths)))

    print()
    print("Every benchmark (time per iteration, counters):")
    width = max((len(b["program"] + " " + b["name"]) for b in runs), default=0)
    for b in runs:
        label = (b["program"] + " " + b["name"]).ljust(width)
        status = " ERROR: " + b.get("error_message", "") if b.get("error_occurred") else ""
        print(f"  {label}  {duration(b['ms']):>10}  {counters(b)}{status}")


if __name__ == "__main__":
    main()
