#!/usr/bin/env bash
# Makes the built-in arrival chime, AOL.wav: two falling bell-like notes, 0.75 s, as an
# 8-bit unsigned mono RIFF wave at 11,000 samples per second. The generated file is kept in
# the repository, so a build needs neither this script nor sox.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# Each note is a fundamental mixed with its octave, a 5 ms attack against clicks and a
# half-sine decay that keeps the note full until near its end. -D: no dither, so the
# silence around the chime stays exact.
sox -D -n -r 11000 -c 1 -b 8 -e unsigned-integer "$here/AOL.wav" \
  synth 0.30 sine 1318.5 sine mix 2637 fade h 0.005 0.30 0.12 vol 0.85 : \
  synth 0.45 sine 1046.5 sine mix 2093 fade h 0.005 0.45 0.25 vol 0.85
