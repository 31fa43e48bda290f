#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The noise generator's fBm (heightmap/noise.cpp) in NumPy, step for step in the same integers,
# for the benchmark to time beside the C++ one and to check it gives the same levels.
# Usage: noise_numpy.py COLUMNS ROWS OCTAVES SEED FEATURE_SIZE OUT.raw
# Writes the levels column after column as native 16-bit integers and prints the seconds taken.
import sys
import time

import numpy as np

U = np.uint64
ONE = 65536


def mix(z):
    z = z ^ (z >> U(30))
    z = z * U(0xBF58476D1CE4E5B9)
    z = z ^ (z >> U(27))
    z = z * U(0x94D049BB133111EB)
    return z ^ (z >> U(31))


def mix1(z):
    return int(mix(np.array([z], dtype=np.uint64))[0])


def octaves(count, seed, feature, persistence=0.5, lacunarity=2.0):
    result = []
    frequency = 1 / feature
    amplitude = 1.0
    for o in range(count):
        fixed = int(round(frequency * 2.0**32))
        salt = mix1((seed ^ mix1((0x9E3779B97F4A7C15 * (o + 1)) % 2**64)) % 2**64)
        result.append({
            "whole": fixed >> 32, "fraction": fixed & 0xFFFFFFFF,
            "offx": mix1((salt + 1) % 2**64) & 0xFFFFFFFFFFFF,
            "offy": mix1((salt + 2) % 2**64) & 0xFFFFFFFFFFFF,
            "salt": salt, "amplitude": int(round(amplitude * ONE)),
        })
        frequency *= lacunarity
        amplitude *= persistence
    return result


def place(octave, offset, n):
    at = ((n * U(octave["whole"])) << U(32)) + n * U(octave["fraction"]) + U(offset)
    cell = at >> U(32)
    t = ((at >> U(16)) & U(0xFFFF)).astype(np.int64)
    inner = ((t * (t * 6 - 15 * ONE)) >> 16) + 10 * ONE
    t3 = (((t * t) >> 16) * t) >> 16
    return cell, t, (t3 * inner) >> 16


def gradient(h, dx, dy):
    k = (h & U(7)).astype(np.int64)
    choices = [dx + dy, dy - dx, dx - dy, -dx - dy, dx, -dx, dy, -dy]
    return np.choose(k, choices)


def lerp(a, b, t):
    return a + (((b - a) * t) >> 16)


def fbm_levels(columns, rows, count, seed, feature):
    ocs = octaves(count, seed, feature)
    total = sum(o["amplitude"] for o in ocs)
    ys = np.arange(rows, dtype=np.uint64)
    raw = np.empty((columns, rows), dtype=np.int64)
    band = max(1, (1 << 20) // rows)  # columns at once, to bound the memory
    for x0 in range(0, columns, band):
        xs = np.arange(x0, min(columns, x0 + band), dtype=np.uint64)
        acc = np.zeros((len(xs), rows), dtype=np.int64)
        for o in ocs:
            cx, tx, fx = place(o, o["offx"], xs)
            cy, ty, fy = place(o, o["offy"], ys)
            hx0 = (cx * U(0x9E3779B97F4A7C15))[:, None]
            hx1 = ((cx + U(1)) * U(0x9E3779B97F4A7C15))[:, None]
            hy0 = (cy * U(0xC2B2AE3D27D4EB4F))[None, :]
            hy1 = ((cy + U(1)) * U(0xC2B2AE3D27D4EB4F))[None, :]
            salt = U(o["salt"])
            dx0 = tx[:, None]
            dx1 = dx0 - ONE
            dy0 = ty[None, :]
            dy1 = dy0 - ONE
            g00 = gradient(mix(hx0 ^ hy0 ^ salt), dx0, dy0)
            g10 = gradient(mix(hx1 ^ hy0 ^ salt), dx1, dy0)
            g01 = gradient(mix(hx0 ^ hy1 ^ salt), dx0, dy1)
            g11 = gradient(mix(hx1 ^ hy1 ^ salt), dx1, dy1)
            fxc = fx[:, None]
            n = lerp(lerp(g00, g10, fxc), lerp(g01, g11, fxc), fy[None, :])
            acc += np.clip(n, -ONE, ONE) * o["amplitude"]
        # C++ divides towards zero.
        raw[x0:x0 + len(xs)] = np.sign(acc) * (np.abs(acc) // total)
    q = ((raw + ONE) * 65535 + ONE) // (2 * ONE)
    low, high = q.min(), q.max()
    span = high - low
    top = 255 * 257
    levels = (q - low) * top
    levels = (levels + span // 2) // span if span else np.zeros_like(q)
    return levels.astype(np.uint16)


def main():
    columns, rows, count, seed = (int(a) for a in sys.argv[1:5])
    feature = float(sys.argv[5])
    start = time.perf_counter()
    levels = fbm_levels(columns, rows, count, seed, feature)
    seconds = time.perf_counter() - start
    levels.tofile(sys.argv[6])
    print(f"{seconds:.6f}")


if __name__ == "__main__":
    main()
