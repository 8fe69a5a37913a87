#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes what the batch commands and the interactive program produce on the shipped data into
# one folder, so that two builds can be compared byte for byte:
#   tools/output-snapshot.sh BINARY RUN_DIR OUT_DIR
#   diff -r OLD_OUT NEW_OUT
# RUN_DIR holds TIERE.DAT and CHORVOX.HLP (the build's run folder).
set -uo pipefail
bin=$(realpath "$1")
run=$(realpath "$2")
out=$3
rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$run/TIERE.DAT" "$run/CHORVOX.HLP" "$work/"
cd "$work" || exit 1

# Every command's standard output, standard error and exit code in one file.
capture() {
  local name=$1
  shift
  { "$bin" "$@" 2>"$work/stderr.txt"; echo "exit $?"; cat "$work/stderr.txt"; } >"$out/$name" 2>&1
}

pairs="1:2 2:1 1:4 4:1 3:5 7:11 12:13 5:5 11:1 1:periodic:1500 periodic:2000:3 18:24"
for p in $pairs; do
  a=${p%%:*}
  b=${p#*:}
  tag=$(echo "$p" | tr ':' '_')
  capture "analyze_$tag.json" analyze --a "$a" --b "$b"
  capture "range_$tag.json" range --a "$a" --b "$b"
  capture "simulate_$tag.json" simulate --a "$a" --b "$b" --steps 3000 --coupling-on-at 100
  capture "simulate_$tag.csv" simulate --a "$a" --b "$b" --steps 2000 --format csv \
    --coupling-on-at 10 --coupling-off-at 1500
  capture "render_pcm_$tag.png.log" render --screen pcm --a "$a" --b "$b" -o "$out/pcm_$tag.png"
  capture "render_prc_$tag.png.log" render --screen prc --a "$a" --b "$b" -o "$out/prc_$tag.png"
done
for a in 1 3 11; do
  for b in 1 2 4 periodic 13; do
    for kind in phase cycle oscillatorA oscillatorB; do
      capture "sweep_${a}_${b}_$kind.json" sweep --a "$a" --b "$b" --kind "$kind" --steps 120
    done
    capture "sweep_${a}_${b}_phase_given.csv" sweep --a "$a" --b "$b" --min 0.5 --max 1.7 \
      --steps 300 --format csv
    capture "sweep_${a}_${b}_cycle_default.csv" sweep --a "$a" --b "$b" --kind cycle --format csv
  done
done
for screen in bifurcation-phase bifurcation-cycle bifurcation-a bifurcation-b; do
  capture "render_${screen}.log" render --screen "$screen" --a 1 --b 2 -o "$out/$screen.png"
  capture "render_${screen}_sel.log" render --screen "$screen" --a 3 --b periodic --min 0.6 \
    --max 1.4 --steps 100 --cursor 40 --select --view poincare -o "$out/${screen}_sel.png"
  capture "render_${screen}_default.log" render --screen "$screen" --a 11 --b 1 \
    -o "$out/${screen}_default.png"
done
for mode in 1 2 3; do
  capture "render_sim$mode.log" render --screen "simulation$mode" --a 1 --b 4 --sim-steps 1500 \
    --coupling-on-at 200 -o "$out/simulation$mode.png"
done
# Figures: SVG and PDF in both themes, and the print theme as PNG.
for args in "pcm --a 1 --b 4" "prc --a 3 --b 5" "bifurcation-a --a 1 --b 2 --steps 200" \
  "simulation3 --a 1 --b 4 --sim-steps 1500 --coupling-on-at 200"; do
  name=${args%% *}
  for theme in screen print; do
    for format in svg pdf; do
      # shellcheck disable=SC2086
      capture "render_${name}_$theme.$format.log" render --screen $args --theme "$theme" \
        -o "$out/${name}_$theme.$format"
    done
  done
  # shellcheck disable=SC2086
  capture "render_${name}_print.png.log" render --screen $args --theme print \
    -o "$out/${name}_print.png"
done
# Recordings: a simulated duet as sound, its calls, its playback table and its comparison.
capture simulate_audio.log simulate --a 9 --b 14 --steps 4000 --coupling-on-at 0 \
  --offset-b 700 --audio "$out/duet.wav" --channels 2
capture calls_detect.csv calls detect "$out/duet.wav" --band 2000:10000 --plot "$out/calls.png"
capture calls_detect.json calls detect "$out/duet.wav" --format json --channel 2
capture playback_table.csv playback table "$out/duet.wav" --stimulus-channel 2 --animal-channel 1
capture chorus_compare.txt chorus compare "$out/duet.wav" --channels 1,2 --a 9 --b 14 \
  --band 2000:10000 --plot "$out/compare.png"
capture animals_export.csv animals export TIERE.DAT
capture animals_check.txt animals check TIERE.DAT
for t in $(seq 0 40); do
  capture "helppages_$t.json" helpfile pages --file CHORVOX.HLP --topic "$t" --width 62
done

# The interactive program: screens after a few key scripts.
i=0
while IFS= read -r keys; do
  i=$((i + 1))
  capture "headless_$i.log" headless --keys "$keys" --png "$out/headless_$i.png" \
    --text "$out/headless_$i.txt"
  for f in SCHIRM.TMP HSCHIRM.TMP HILFE.TMP; do
    [ -f "$f" ] && cp "$f" "$out/headless_${i}_$f" && rm -f "$f"
  done
done <<'EOF'

C
C P Enter Enter Enter Enter
C P Enter Enter Enter Enter Esc R
C S Enter Enter Down Enter wait:3 Space wait:5 S wait:2
C C Enter Enter Enter Enter wait:2 Space wait:20
C O Enter Enter Enter Enter wait:2 Space wait:20
B P Enter Enter Enter Enter Enter Enter
B P Enter Enter Enter Enter Enter Enter wait:60 Right Right Ctrl+Right Enter C
B C Enter Down Down Enter Enter Enter Enter Enter wait:30
B A Enter Down Enter Enter 0 . 5 Enter 1 . 5 Enter 1 0 0 Enter wait:30 Left Enter
F1
F1 Tab Tab Enter
F1 F5 PgDn
C Down F1 PgDn PgDn
B F1 Tab Enter F1 Esc
C N Enter Enter Down Down Down Enter Down Enter
EOF
exit 0
