// Reads the pixels of the PNG screenshots that WebDriver returns (8-bit RGB or
// RGBA, not interlaced), and measures text contrast as WCAG defines it.
import { crc32, deflateSync, inflateSync } from "node:zlib";

/** Decodes a PNG into {width, height, pixel(x, y) -> [r, g, b]}. */
export function decodePng(buffer) {
  let offset = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString("ascii", offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      if (depth !== 8 || interlace !== 0 || (colour !== 2 && colour !== 6)) throw new Error(`unsupported PNG (${depth}, ${colour})`);
      channels = colour === 6 ? 4 : 3;
    } else if (type === "IDAT") {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x += 1) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const corner = y > 0 && x >= channels ? pixels[(y - 1) * stride + x - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      pixels[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  return {
    width,
    height,
    pixel(x, y) {
      const at = y * stride + x * channels;
      return [pixels[at], pixels[at + 1], pixels[at + 2]];
    },
  };
}

function luminance([r, g, b]) {
  const linear = (c) => {
    const s = c / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

export function contrastRatio(a, b) {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

/**
 * The contrast of the text inside a box of the image: the box's most common
 * colour is its background, and the pixel that differs most from it is the ink.
 * The edges are left out, where rounded corners show what lies behind the control,
 * and so is `skipRight` at the right end (a list's arrow is no text).
 */
export function textContrast(image, box, skipRight = 0, inset = 8) {
  const counts = new Map();
  const colours = [];
  for (let y = Math.ceil(box.y + inset); y < Math.floor(box.y + box.height - inset); y += 1) {
    for (let x = Math.ceil(box.x + inset); x < Math.floor(box.x + box.width - skipRight - inset); x += 1) {
      const colour = image.pixel(x, y);
      const key = colour.join(",");
      counts.set(key, (counts.get(key) ?? 0) + 1);
      colours.push(colour);
    }
  }
  const background = [...counts.entries()]
    .sort((a, b) => b[1] - a[1])[0][0]
    .split(",")
    .map(Number);
  let ink = background;
  for (const colour of colours) if (contrastRatio(colour, background) > contrastRatio(ink, background)) ink = colour;
  return { background, ink, ratio: contrastRatio(ink, background) };
}

/** Encodes 8-bit RGB pixels (width × height × 3 bytes) as a PNG. */
export function encodePng(width, height, rgb) {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, "ascii");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])) >>> 0, 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc(height * (width * 3 + 1));
  for (let y = 0; y < height; y += 1) rgb.copy(rows, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const shiftOf = (mask) => (mask === 0 ? 0 : 31 - Math.clz32(mask & -mask));

/** Decodes a TrueColor XWD dump (what `xwd` writes) into 8-bit RGB pixels. */
export function decodeXwd(buffer) {
  const field = (index) => buffer.readUInt32BE(index * 4);
  const [headerSize, width, height, byteOrder, bitsPerPixel, bytesPerLine] = [field(0), field(4), field(5), field(7), field(11), field(12)];
  const [redMask, greenMask, blueMask, colours] = [field(14), field(15), field(16), field(19)];
  if (bitsPerPixel !== 32 && bitsPerPixel !== 24) throw new Error(`unsupported XWD of ${bitsPerPixel} bits per pixel`);
  const start = headerSize + colours * 12;
  const bytes = bitsPerPixel / 8;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const at = start + y * bytesPerLine + x * bytes;
      let pixel = 0;
      for (let i = 0; i < bytes; i += 1) pixel |= buffer[at + (byteOrder === 0 ? i : bytes - 1 - i)] << (8 * i);
      const out = (y * width + x) * 3;
      rgb[out] = ((pixel & redMask) >>> shiftOf(redMask)) & 0xff;
      rgb[out + 1] = ((pixel & greenMask) >>> shiftOf(greenMask)) & 0xff;
      rgb[out + 2] = ((pixel & blueMask) >>> shiftOf(blueMask)) & 0xff;
    }
  }
  return { width, height, rgb };
}
