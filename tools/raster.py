"""A small RGB canvas for the level tools: filled polygons, discs, thick lines, 5x7 text and PNG files.

Standard library only. Coordinates are pixels, x right and y down; fills sample pixel centres, so two
polygons that share an edge neither overlap nor leave a gap. Every drawing call takes an optional clip
rectangle (x0, y0, x1, y1), x1 and y1 exclusive.
"""
import math
import struct
import zlib

# Seven rows of five bits per glyph, the top row first and the high bit on the left.
_GLYPHS = {
    " ": (0, 0, 0, 0, 0, 0, 0),
    "0": (14, 17, 19, 21, 25, 17, 14),
    "1": (4, 12, 4, 4, 4, 4, 14),
    "2": (14, 17, 1, 2, 4, 8, 31),
    "3": (31, 2, 4, 2, 1, 17, 14),
    "4": (2, 6, 10, 18, 31, 2, 2),
    "5": (31, 16, 30, 1, 1, 17, 14),
    "6": (6, 8, 16, 30, 17, 17, 14),
    "7": (31, 1, 2, 4, 8, 8, 8),
    "8": (14, 17, 17, 14, 17, 17, 14),
    "9": (14, 17, 17, 15, 1, 2, 12),
    "A": (14, 17, 17, 31, 17, 17, 17),
    "B": (30, 17, 17, 30, 17, 17, 30),
    "C": (14, 17, 16, 16, 16, 17, 14),
    "D": (28, 18, 17, 17, 17, 18, 28),
    "E": (31, 16, 16, 30, 16, 16, 31),
    "F": (31, 16, 16, 30, 16, 16, 16),
    "G": (14, 17, 16, 23, 17, 17, 15),
    "H": (17, 17, 17, 31, 17, 17, 17),
    "I": (14, 4, 4, 4, 4, 4, 14),
    "J": (7, 2, 2, 2, 2, 18, 12),
    "K": (17, 18, 20, 24, 20, 18, 17),
    "L": (16, 16, 16, 16, 16, 16, 31),
    "M": (17, 27, 21, 21, 17, 17, 17),
    "N": (17, 17, 25, 21, 19, 17, 17),
    "O": (14, 17, 17, 17, 17, 17, 14),
    "P": (30, 17, 17, 30, 16, 16, 16),
    "Q": (14, 17, 17, 17, 21, 18, 13),
    "R": (30, 17, 17, 30, 20, 18, 17),
    "S": (15, 16, 16, 14, 1, 1, 30),
    "T": (31, 4, 4, 4, 4, 4, 4),
    "U": (17, 17, 17, 17, 17, 17, 14),
    "V": (17, 17, 17, 17, 17, 10, 4),
    "W": (17, 17, 17, 21, 21, 21, 10),
    "X": (17, 17, 10, 4, 10, 17, 17),
    "Y": (17, 17, 17, 10, 4, 4, 4),
    "Z": (31, 1, 2, 4, 8, 16, 31),
    "-": (0, 0, 0, 31, 0, 0, 0),
    "+": (0, 4, 4, 31, 4, 4, 0),
    "=": (0, 0, 31, 0, 31, 0, 0),
    ".": (0, 0, 0, 0, 0, 12, 12),
    ",": (0, 0, 0, 0, 12, 4, 8),
    ":": (0, 12, 12, 0, 12, 12, 0),
    "/": (0, 1, 2, 4, 8, 16, 0),
    "(": (2, 4, 8, 8, 8, 4, 2),
    ")": (8, 4, 2, 2, 2, 4, 8),
    "%": (24, 25, 2, 4, 8, 19, 3),
    "_": (0, 0, 0, 0, 0, 0, 31),
    "'": (4, 4, 8, 0, 0, 0, 0),
    "?": (14, 17, 1, 2, 4, 0, 4),
    "!": (4, 4, 4, 4, 4, 0, 4),
    "#": (10, 10, 31, 10, 31, 10, 10),
    "<": (2, 4, 8, 16, 8, 4, 2),
    ">": (8, 4, 2, 1, 2, 4, 8),
    "*": (0, 4, 21, 14, 21, 4, 0),
}
_UNKNOWN = (31, 17, 17, 17, 17, 17, 31)
GLYPH_W, GLYPH_H = 5, 7


def text_width(text, size=1):
    """Pixels a line of text takes at `size` (one pixel of the font is size x size)."""
    return max(0, len(text) * 6 * size - size)


class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = bytearray(bytes(colour) * (width * height))

    def _clip(self, clip):
        if clip is None:
            return 0, 0, self.width, self.height
        x0, y0, x1, y1 = clip
        return max(0, x0), max(0, y0), min(self.width, x1), min(self.height, y1)

    def _span(self, y, xa, xb, colour):
        """Fills row y from xa to xb (exclusive), already clipped."""
        if xb > xa:
            start = (y * self.width + xa) * 3
            self.pixels[start : start + (xb - xa) * 3] = bytes(colour) * (xb - xa)

    def rect(self, x0, y0, x1, y1, colour, clip=None):
        cx0, cy0, cx1, cy1 = self._clip(clip)
        xa, xb = max(cx0, int(x0)), min(cx1, int(x1))
        for y in range(max(cy0, int(y0)), min(cy1, int(y1))):
            self._span(y, xa, xb, colour)

    def frame(self, x0, y0, x1, y1, colour, width=1, clip=None):
        self.rect(x0, y0, x1, y0 + width, colour, clip)
        self.rect(x0, y1 - width, x1, y1, colour, clip)
        self.rect(x0, y0, x0 + width, y1, colour, clip)
        self.rect(x1 - width, y0, x1, y1, colour, clip)

    def polygon(self, points, colour, clip=None):
        """Fills a simple polygon (even-odd rule) given as [(x, y), ...] in pixels."""
        if len(points) < 3:
            return
        cx0, cy0, cx1, cy1 = self._clip(clip)
        ys = [p[1] for p in points]
        ya = max(cy0, int(math.ceil(min(ys) - 0.5)))
        yb = min(cy1, int(math.floor(max(ys) - 0.5)) + 1)
        edges = []
        n = len(points)
        for i in range(n):
            (x1, y1), (x2, y2) = points[i], points[(i + 1) % n]
            if y1 != y2:
                if y1 > y2:
                    x1, y1, x2, y2 = x2, y2, x1, y1
                edges.append((y1, y2, x1, (x2 - x1) / (y2 - y1)))
        for y in range(ya, yb):
            yc = y + 0.5
            xs = sorted(x + (yc - ey1) * slope for ey1, ey2, x, slope in edges if ey1 <= yc < ey2)
            for i in range(0, len(xs) - 1, 2):
                xa = max(cx0, int(math.ceil(xs[i] - 0.5)))
                xb = min(cx1, int(math.ceil(xs[i + 1] - 0.5)))
                self._span(y, xa, xb, colour)

    def disc(self, x, y, radius, colour, clip=None):
        cx0, cy0, cx1, cy1 = self._clip(clip)
        r2 = radius * radius
        for row in range(max(cy0, int(math.floor(y - radius))), min(cy1, int(math.ceil(y + radius)) + 1)):
            dy = row + 0.5 - y
            if dy * dy > r2:
                continue
            half = math.sqrt(r2 - dy * dy)
            xa = max(cx0, int(math.ceil(x - half - 0.5)))
            xb = min(cx1, int(math.ceil(x + half - 0.5)))
            self._span(row, xa, xb, colour)

    def ring(self, x, y, radius, colour, width=1.5, clip=None):
        """A circle outline `width` pixels wide, centred on the radius."""
        outer, inner = radius + width / 2, max(0.0, radius - width / 2)
        cx0, cy0, cx1, cy1 = self._clip(clip)
        for row in range(max(cy0, int(math.floor(y - outer))), min(cy1, int(math.ceil(y + outer)) + 1)):
            dy = row + 0.5 - y
            if dy * dy > outer * outer:
                continue
            half_o = math.sqrt(outer * outer - dy * dy)
            xa = max(cx0, int(math.ceil(x - half_o - 0.5)))
            xb = min(cx1, int(math.ceil(x + half_o - 0.5)))
            if dy * dy < inner * inner:
                half_i = math.sqrt(inner * inner - dy * dy)
                xi = min(xb, int(math.ceil(x - half_i - 0.5)))
                xj = max(xa, int(math.ceil(x + half_i - 0.5)))
                self._span(row, xa, max(xa, xi), colour)
                self._span(row, min(xb, xj), xb, colour)
            else:
                self._span(row, xa, xb, colour)

    def line(self, x1, y1, x2, y2, colour, width=1.0, clip=None):
        """A straight stroke `width` pixels wide with square ends."""
        dx, dy = x2 - x1, y2 - y1
        length = math.hypot(dx, dy)
        if length < 1e-9:
            h = width / 2
            self.rect(round(x1 - h), round(y1 - h), round(x1 + h), round(y1 + h), colour, clip)
            return
        ux, uy = dx / length * width / 2, dy / length * width / 2
        self.polygon([(x1 - uy - ux, y1 + ux - uy), (x2 - uy + ux, y2 + ux + uy),
                      (x2 + uy + ux, y2 - ux + uy), (x1 + uy - ux, y1 - ux - uy)], colour, clip)

    def polyline(self, points, colour, width=1.0, clip=None):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], colour, width, clip)

    def text(self, x, y, text, colour, size=1, clip=None):
        """Draws one line of text with its top left corner at (x, y); lower case is shown as capitals."""
        for i, ch in enumerate(text.upper()):
            rows = _GLYPHS.get(ch, _UNKNOWN)
            gx = x + i * 6 * size
            for r, bits in enumerate(rows):
                for c in range(GLYPH_W):
                    if bits & (16 >> c):
                        px, py = gx + c * size, y + r * size
                        self.rect(px, py, px + size, py + size, colour, clip)

    def text_vertical(self, x, y, text, colour, size=1):
        """One line of text turned a quarter to the left, reading upwards from (x, y) at its bottom left."""
        for i, ch in enumerate(text.upper()):
            rows = _GLYPHS.get(ch, _UNKNOWN)
            gy = y - i * 6 * size
            for r, bits in enumerate(rows):
                for c in range(GLYPH_W):
                    if bits & (16 >> c):
                        px, py = x + r * size, gy - (c + 1) * size
                        self.rect(px, py, px + size, py + size, colour)

    def png(self):
        """The canvas as the bytes of an 8-bit RGB PNG file."""
        stride = self.width * 3
        raw = b"".join(b"\x00" + self.pixels[y * stride : (y + 1) * stride] for y in range(self.height))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) +
                chunk(b"IEND", b""))

    def save(self, path):
        with open(path, "wb") as f:
            f.write(self.png())
