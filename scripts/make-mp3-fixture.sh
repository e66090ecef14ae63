#!/usr/bin/env bash
# Makes tests/data/tone.mp3: half a second of a 440 Hz sine, 22050 Hz mono, 64 kbit/s, with the encoder's
# info frame so that a gapless decoder gives back exactly 11025 samples. Needs `lame` (not a build dependency;
# the MP3 is committed).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-tests/data/tone.mp3}
rate=22050
LC_ALL=C awk -v rate="$rate" -v secs=0.5 -v freq=440 'BEGIN {
  n = int(rate * secs); pi = atan2(0, -1)
  for (i = 0; i < n; i++) {
    s = int(12000 * sin(2 * pi * freq * i / rate)); if (s < 0) s += 65536
    printf "%c%c", s % 256, int(s / 256)
  }
}' | lame --quiet -r -s 22.05 --bitwidth 16 --signed --little-endian -m m -b 64 - "$out" 2>/dev/null
echo "wrote $out ($(stat -c %s "$out") bytes)"
