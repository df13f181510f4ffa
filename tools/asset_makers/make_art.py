#!/usr/bin/python3
"""Draws every picture of Bramwick and writes them as 24-bit TGA files.

Usage: /usr/bin/python3 tools/asset_makers/make_art.py [OUT_DIR]   (default: assets/art)

Standard library only, and deterministic: the same script always writes the
same bytes. Magenta (255, 0, 255) is the library's mask colour and marks the
transparent parts. The snake keeps every pixel green-dominant (green above red
and blue, green at most 250) because the pause screen recolours exactly those
pixels into blue for its icon.
"""

import math
import os
import random
import struct
import sys

MASK = (255, 0, 255)


# ---- Canvas and TGA output --------------------------------------------------

class Canvas:
    """A width x height grid of (r, g, b) tuples, transparent to start with."""

    def __init__(self, width, height, fill=MASK):
        self.width = width
        self.height = height
        self.pixels = [[fill] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = clamp_colour(colour)

    def get(self, x, y):
        return self.pixels[y][x]

    def rect(self, x0, y0, x1, y1, colour):
        """Fills the inclusive rectangle (x0, y0)-(x1, y1)."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)


def clamp_colour(colour):
    return tuple(max(0, min(255, int(round(c)))) for c in colour)


def tga_bytes(canvas):
    """Uncompressed true-colour TGA, rows stored bottom-up as TGA expects by default."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, canvas.width, canvas.height, 24, 0)
    body = bytearray()
    for y in range(canvas.height - 1, -1, -1):
        for r, g, b in canvas.pixels[y]:
            body += bytes((b, g, r))
    return header + bytes(body)


def write_tga(canvas, out_dir, name):
    with open(os.path.join(out_dir, name + ".tga"), "wb") as f:
        f.write(tga_bytes(canvas))


def mix(a, b, t):
    """Linear blend from colour a (t = 0) to colour b (t = 1)."""
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# ---- Snake ------------------------------------------------------------------

SNAKE_FRAMES = 5
SNAKE_SIZE = 20
CHEVRON_SPACING = 10  # two chevrons per cell; each frame moves them 2 pixels forward
SNAKE_OUTLINE = (16, 70, 22)
SNAKE_EDGE = (40, 125, 30)
SNAKE_BODY = (85, 190, 45)
SNAKE_SPINE = (150, 235, 90)
SNAKE_CHEVRON = (22, 95, 28)
SNAKE_BELLY_SPOT = (175, 245, 120)


def body_centre(x, frame):
    """Height of the body's middle line: a slow wave that travels forward each frame."""
    phase = 2 * math.pi * (x / SNAKE_SIZE - frame / SNAKE_FRAMES)
    return 9.5 + 1.2 * math.sin(phase)


def snake_pixel(x, y, frame):
    """Colour of one pixel of the right-facing segment, or None when outside the body."""
    half_width = 7.6
    dy = abs(y - body_centre(x + 0.5, frame))
    if dy > half_width:
        return None
    if dy > half_width - 1.2:
        return SNAKE_OUTLINE
    shade = dy / half_width
    colour = mix(SNAKE_SPINE, SNAKE_BODY, min(1.0, shade * 1.7))
    colour = mix(colour, SNAKE_EDGE, max(0.0, shade - 0.55) * 2.2)
    # Chevrons point the way the snake goes: ">" for a right-facing segment.
    offset = (x + 0.9 * dy - 2 * frame) % CHEVRON_SPACING
    if offset < 2.0 and dy < half_width - 1.2:
        colour = SNAKE_CHEVRON
    elif offset < 3.0 and dy < 2.5:
        colour = SNAKE_BELLY_SPOT
    return colour


def snake_right(frame):
    canvas = Canvas(SNAKE_SIZE, SNAKE_SIZE)
    for y in range(SNAKE_SIZE):
        for x in range(SNAKE_SIZE):
            colour = snake_pixel(x, y, frame)
            if colour is not None:
                canvas.put(x, y, colour)
    return canvas


def turned(source, heading):
    """The right-facing segment turned to face 'Left', 'Up' or 'Down'."""
    size = source.width
    out = Canvas(size, size)
    for y in range(size):
        for x in range(size):
            if heading == "Left":
                out.put(x, y, source.get(size - 1 - x, y))
            elif heading == "Up":
                out.put(x, y, source.get(size - 1 - y, x))
            else:
                out.put(x, y, source.get(y, x))
    return out


def check_snake_colours(canvas):
    """The pause icon needs green-dominant pixels whose green stays within 250."""
    for row in canvas.pixels:
        for colour in row:
            if colour != MASK:
                r, g, b = colour
                assert g > r and g > b and g <= 250, colour


# ---- Bottle -----------------------------------------------------------------

def bottle():
    canvas = Canvas(20, 20)
    glass = (150, 80, 20)
    dark = (80, 38, 10)
    light = (235, 170, 80)
    # Half-widths of the bottle from the cap down: neck, shoulder, body.
    profile = {1: 2, 2: 2, 3: 1, 4: 1, 5: 1, 6: 2, 7: 3, 8: 4}
    for y in range(1, 19):
        half = profile.get(y, 4)
        for x in range(10 - half - 1, 10 + half + 1):
            edge = x in (10 - half - 1, 10 + half)
            colour = dark if edge or y == 18 else glass
            if not edge and x == 10 - half and y > 6:
                colour = light
            canvas.put(x, y, colour)
    canvas.rect(8, 0, 11, 2, (200, 30, 30))
    canvas.rect(8, 2, 11, 2, (120, 15, 15))
    canvas.rect(6, 11, 13, 15, (240, 225, 170))
    canvas.rect(6, 11, 13, 11, (200, 40, 40))
    canvas.rect(6, 15, 13, 15, (200, 40, 40))
    canvas.rect(8, 13, 11, 13, (90, 60, 30))
    canvas.put(7, 9, (255, 235, 190))
    return canvas


# ---- Wall -------------------------------------------------------------------

def wall(rng):
    """A brick tile that repeats seamlessly in both directions."""
    canvas = Canvas(20, 20)
    mortar = (165, 155, 140)
    brick_shades = [(150, 55, 35), (170, 70, 40), (135, 50, 35), (160, 80, 50)]
    for row in range(4):
        top = row * 5
        shift = 0 if row % 2 == 0 else 5
        for y in range(top, top + 5):
            for x in range(20):
                bx = (x + shift) % 20
                if y == top + 4 or bx % 10 == 9:
                    colour = mortar
                else:
                    brick = (row * 2 + bx // 10) % len(brick_shades)
                    colour = brick_shades[brick]
                    if y == top:
                        colour = mix(colour, (230, 150, 110), 0.35)
                    elif y == top + 3:
                        colour = mix(colour, (60, 20, 10), 0.35)
                noise = rng.randint(-12, 12)
                canvas.put(x, y, tuple(c + noise for c in colour))
    return canvas


# ---- Bench ------------------------------------------------------------------

def wood(x, y, rng, base=(160, 100, 50)):
    grain = 14 * math.sin(x * 0.9 + y * 2.1) + rng.randint(-8, 8)
    return tuple(c + grain for c in base)


def bench(rng):
    canvas = Canvas(40, 20)
    iron = (45, 45, 55)
    iron_light = (95, 95, 110)
    # Legs and armrests first, so the planks lie over them.
    for x0 in (4, 33):
        canvas.rect(x0, 1, x0 + 2, 19, iron)
        canvas.rect(x0, 1, x0, 19, iron_light)
    canvas.rect(2, 9, 8, 10, iron)
    canvas.rect(31, 9, 37, 10, iron)
    for top, bottom in ((2, 4), (6, 8), (12, 14)):
        for y in range(top, bottom + 1):
            for x in range(1, 39):
                colour = wood(x, y, rng)
                if y == top:
                    colour = mix(colour, (230, 180, 120), 0.4)
                elif y == bottom:
                    colour = mix(colour, (60, 30, 10), 0.5)
                canvas.put(x, y, colour)
        canvas.put(1, top, MASK)
        canvas.put(38, top, MASK)
    for x in (10, 20, 29):
        canvas.put(x, 3, (70, 45, 25))
        canvas.put(x, 7, (70, 45, 25))
    canvas.rect(2, 19, 8, 19, iron)
    canvas.rect(31, 19, 37, 19, iron)
    return canvas


# ---- Tree -------------------------------------------------------------------

def tree(rng):
    canvas = Canvas(40, 40)
    bark = (110, 70, 35)
    for y in range(24, 38):
        spread = 3 + max(0, y - 34)
        for x in range(20 - spread, 20 + spread):
            shade = -25 if x == 20 - spread else (20 if x == 20 + spread - 1 else 0)
            canvas.put(x, y, tuple(c + shade + rng.randint(-10, 10) for c in bark))
    canvas.rect(14, 38, 25, 38, (70, 45, 20))
    blobs = [(20, 12, 10), (11, 18, 8), (29, 18, 8), (15, 25, 7), (26, 25, 7), (20, 20, 9), (20, 6, 6)]
    for y in range(40):
        for x in range(40):
            inside = [(cx, cy, r) for cx, cy, r in blobs if (x - cx) ** 2 + (y - cy) ** 2 <= r * r]
            if not inside:
                continue
            cx, cy, r = inside[-1]
            # Light from the upper left, darker towards each blob's lower right.
            light = ((cx - x) + (cy - y)) / (2.0 * r)
            base = mix((30, 100, 35), (110, 190, 60), max(0.0, min(1.0, 0.45 + light)))
            edge = (x - cx) ** 2 + (y - cy) ** 2 > (r - 1) ** 2
            if edge and light < 0.2:
                base = (20, 70, 25)
            canvas.put(x, y, tuple(c + rng.randint(-14, 14) for c in base))
    for x, y in ((14, 12), (25, 9), (27, 21), (12, 22), (20, 17)):
        canvas.put(x, y, (200, 40, 40))
        canvas.put(x + 1, y, (150, 20, 20))
    return canvas


# ---- Logo -------------------------------------------------------------------

# A 5 x 7 font of the program's own, just the letters the logo needs.
LOGO_FONT = {
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "C": [".####", "#....", "#....", "#....", "#....", "#....", ".####"],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
}
LOGO_SCALE = 9
LOGO_GAP = 2  # font pixels between letters


def letter_mask(text):
    """Set of font pixels (column, row) of the whole word."""
    cells = set()
    for index, letter in enumerate(text):
        for row, line in enumerate(LOGO_FONT[letter]):
            for col, mark in enumerate(line):
                if mark == "#":
                    cells.add((index * (5 + LOGO_GAP) + col, row))
    return cells


def logo_letter_colour(x, y, top, height):
    """Letters are filled like the snake: a green-to-yellow gradient with a scale pattern."""
    t = (y - top) / float(height)
    colour = mix((200, 245, 90), (40, 150, 40), t)
    if ((x + y) % 12 < 2) or ((x - y) % 12 < 2):
        colour = mix(colour, (20, 90, 25), 0.45)
    return colour


def draw_logo_snake(canvas, left, right, base_y):
    """A snake winding along under the word, its head at the right end."""
    amplitude, radius = 9.0, 7.0
    for x in range(left, right):
        cy = base_y + amplitude * math.sin((x - left) / 26.0)
        taper = min(1.0, (x - left) / 60.0)
        r = 2.0 + (radius - 2.0) * taper
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            d = abs(y - cy)
            if d > r:
                continue
            colour = SNAKE_OUTLINE if d > r - 1.5 else mix(SNAKE_SPINE, SNAKE_EDGE, d / r)
            if d <= r - 1.5 and (x + 1.2 * d) % 14 < 3:
                colour = SNAKE_CHEVRON
            canvas.put(x, y, colour)
    head_x, head_y = right, base_y + amplitude * math.sin((right - left) / 26.0)
    for y in range(int(head_y - 10), int(head_y + 11)):
        for x in range(head_x - 6, head_x + 16):
            nx, ny = (x - head_x - 4) / 12.0, (y - head_y) / 9.0
            if nx * nx + ny * ny <= 1.0:
                edge = nx * nx + ny * ny > 0.75
                canvas.put(x, y, SNAKE_OUTLINE if edge else mix(SNAKE_SPINE, SNAKE_BODY, abs(ny)))
    eye_x, eye_y = head_x + 8, int(head_y) - 4
    canvas.rect(eye_x - 1, eye_y - 1, eye_x + 2, eye_y + 2, (250, 250, 230))
    canvas.rect(eye_x + 1, eye_y, eye_x + 2, eye_y + 1, (0, 0, 0))
    tongue_y = int(head_y) + 1
    canvas.rect(head_x + 16, tongue_y, head_x + 22, tongue_y, (220, 30, 40))
    canvas.put(head_x + 23, tongue_y - 1, (220, 30, 40))
    canvas.put(head_x + 23, tongue_y + 1, (220, 30, 40))


def logo():
    text = "BRAMWICK"
    cells = letter_mask(text)
    columns = len(text) * (5 + LOGO_GAP) - LOGO_GAP
    margin, shadow = 10, 5
    width = columns * LOGO_SCALE + 2 * margin + 20
    text_height = 7 * LOGO_SCALE
    height = margin + text_height + 62
    canvas = Canvas(width, height)
    filled = set()
    for col, row in cells:
        for y in range(row * LOGO_SCALE, (row + 1) * LOGO_SCALE):
            for x in range(col * LOGO_SCALE, (col + 1) * LOGO_SCALE):
                filled.add((x + margin, y + margin))
    draw_logo_snake(canvas, margin, width - 42, margin + text_height + 28)
    outline = {(x + dx, y + dy) for x, y in filled for dx in range(-3, 4) for dy in range(-3, 4)}
    for x, y in outline:
        canvas.put(x + shadow, y + shadow, (25, 25, 30))
    for x, y in outline:
        canvas.put(x, y, (10, 60, 15))
    for x, y in filled:
        canvas.put(x, y, logo_letter_colour(x, y, margin, text_height))
    return canvas


# ---- Main -------------------------------------------------------------------

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "art")
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(20240611)
    for frame in range(SNAKE_FRAMES):
        right = snake_right(frame)
        check_snake_colours(right)
        for heading in ("Right", "Left", "Up", "Down"):
            picture = right if heading == "Right" else turned(right, heading)
            write_tga(picture, out_dir, "Bram%s%03d" % (heading, frame + 1))
    write_tga(bottle(), out_dir, "Butelka")
    write_tga(wall(rng), out_dir, "Wall")
    write_tga(bench(rng), out_dir, "Lavka")
    write_tga(tree(rng), out_dir, "Drzefo")
    write_tga(logo(), out_dir, "Logo")


if __name__ == "__main__":
    main()
