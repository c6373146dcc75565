#!/usr/bin/env python3
"""Writes water-box.xyz: one united-atom ethanol in a cubic box of water.

The waters sit on a 6 x 6 x 6 grid (3.104 A apart, about 1.0 g/cm3) in a
few fixed orientations; waters whose oxygen lies within 3.0 A of an
ethanol site are left out. Run again, it writes the same lattice exactly.
The example ships this lattice after equilibrate.sh has run the core on
it at the bath temperature; run that script after this one.
"""
import math

SPACING = 3.104
GRID = 6
BOX = SPACING * GRID
OH = 0.9572                  # TIP3P
HOH = math.radians(104.52)   # TIP3P

# Ethanol, united atoms CH3-CH2-O-H, near the centre of the box.
CENTRE = BOX / 2
ETHANOL = [
    ("CH3", (CENTRE - 1.87, CENTRE + 0.60, CENTRE), 1, [2]),
    ("CH2", (CENTRE - 0.50, CENTRE - 0.05, CENTRE), 2, [1, 3]),
    ("O", (CENTRE + 0.64, CENTRE + 0.83, CENTRE), 3, [2, 4]),
    ("HO", (CENTRE + 1.44, CENTRE + 0.30, CENTRE), 4, [3]),
]
WATER_O, WATER_H = 5, 6


def rotate(v, axis, angle):
    """Rodrigues rotation of v about a unit axis."""
    c, s = math.cos(angle), math.sin(angle)
    dot = sum(a * b for a, b in zip(axis, v))
    cross = (axis[1] * v[2] - axis[2] * v[1], axis[2] * v[0] - axis[0] * v[2], axis[0] * v[1] - axis[1] * v[0])
    return tuple(v[i] * c + cross[i] * s + axis[i] * dot * (1 - c) for i in range(3))


def water_hydrogens(index):
    h1 = (OH, 0.0, 0.0)
    h2 = (OH * math.cos(HOH), OH * math.sin(HOH), 0.0)
    axes = [(0, 0, 1), (0, 1, 0), (1, 0, 0), (0.57735, 0.57735, 0.57735)]
    axis = axes[index % len(axes)]
    angle = 0.7 * index
    return rotate(h1, axis, angle), rotate(h2, axis, angle)


def main():
    atoms = []  # (name, position, type, neighbours)
    for name, position, kind, neighbours in ETHANOL:
        atoms.append((name, position, kind, neighbours))
    index = 0
    for i in range(GRID):
        for j in range(GRID):
            for k in range(GRID):
                oxygen = ((i + 0.5) * SPACING, (j + 0.5) * SPACING, (k + 0.5) * SPACING)
                near = min(math.dist(oxygen, site[1]) for site in ETHANOL)
                if near < 3.0:
                    continue
                h1, h2 = water_hydrogens(index)
                index += 1
                first = len(atoms) + 1
                atoms.append(("OW", oxygen, WATER_O, [first + 1, first + 2]))
                atoms.append(("HW", tuple(o + d for o, d in zip(oxygen, h1)), WATER_H, [first]))
                atoms.append(("HW", tuple(o + d for o, d in zip(oxygen, h2)), WATER_H, [first]))
    with open("water-box.xyz", "w") as out:
        out.write(f"{len(atoms):6d}  ethanol in {index} waters\n")
        for number, (name, (x, y, z), kind, neighbours) in enumerate(atoms, start=1):
            links = "".join(f"{n:6d}" for n in neighbours)
            out.write(f"{number:6d}  {name:<3s}{x:12.6f}{y:12.6f}{z:12.6f}{kind:6d}{links}\n")


if __name__ == "__main__":
    main()
