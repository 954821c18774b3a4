#!/usr/bin/env bash
# Starts the real program under Xvfb (1280x1024) in each theme a Debian desktop may give
# it and measures its captions and the player's icons on screenshots: in every control's
# rectangle the most common colour is the ground, and the colour that stands out most
# from it is the caption (at least 4.5:1) or the icon (at least 3:1). Then, at twice the
# scale (QT_SCALE_FACTOR=2, then Xft.dpi 192), every window keeps its frame on the screen.
# A theme that is not installed is passed over with a line saying so.
# Usage: themes.sh APP_DIR [folder for the screenshots]
APP_DIR=${1:?application folder}
SHOTS=${2:-}
source "$(dirname "$0")/lib/xsession.bash"
start_x
start_window_manager
[ -n "$SHOTS" ] && mkdir -p "$SHOTS"
failures=0

# Prints the highest contrast ratio of any colour in the rectangle "x y w h" of the
# picture $1 against the rectangle's most common colour.
strongest_contrast() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -format %c histogram:info:- |
    awk '
      function lin(c) { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ^ 2.4 }
      function lum(r, g, b) { return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b) }
      /^ *[0-9]+: \(/ {
        split($0, c, /[(),]/)
        n++; count[n] = $1 + 0; l[n] = lum(c[2], c[3], c[4])
        if (count[n] > most) { most = count[n]; ground = n }
      }
      END {
        best = 1
        for (i = 1; i <= n; i++) {
          hi = l[i] > l[ground] ? l[i] : l[ground]; lo = l[i] > l[ground] ? l[ground] : l[i]
          ratio = (hi + 0.05) / (lo + 0.05); if (ratio > best) best = ratio
        }
        printf "%.2f\n", best
      }'
}

# Measures the named rectangles ("name x y w h", client pixels) of window $2 on a
# screenshot and adds each to the figures of the theme; $1 is "text" or "icon".
measure() {
  local kind=$1 wid=$2 shot=$E2E_TMP/shot.png name x y w h left top ratio
  shift 2
  import -window "$wid" "$shot"
  [ -n "$SHOTS" ] && cp "$shot" "$SHOTS/$theme_file-$wid.png"
  while read -r name x y w h; do
    [ -n "$name" ] || continue
    ratio=$(strongest_contrast "$shot" "$x" "$y" "$w" "$h")
    echo "$kind $name $ratio" >>"$E2E_TMP/figures"
  done <<<"$1"
}

# Rectangles inside the controls (borders left out), in client pixels at 96 DPI.
main_captions="addFiles 14 139 244 19
addFolder 278 139 244 19
clear 14 172 244 19
samples 278 172 244 19
start 14 264 508 19
kbps 14 199 40 14
header 10 10 200 17
progress 14 298 508 19"
results_captions="back 14 601 236 19
save 270 601 252 19
browse 476 559 32 17
outputFrame 14 536 250 14
times 370 505 80 18"
results_icons="playPause 10 503 26 22
stop 46 503 26 22"

# Runs the program in the environment given as arguments (NAME=value ...), measures the
# main window, converts the samples and measures the results window.
measure_theme() {
  theme_file=${theme// /-}
  : >"$E2E_TMP/figures"
  env "$@" "$APP_DIR/ondavell" >"$E2E_TMP/program.log" 2>&1 &
  local pid=$! main question results
  main=$(wait_window_sized Ondavell 536 331 30) || { kill "$pid"; fail "$theme: no main window"; }
  wait_for 10 frame_centred "$main" || true
  measure text "$main" "$main_captions"
  click_at "$main" 400 181 # "Load Sample/Example Files"
  question=$(wait_new_window Ondavell 20 "$main") || fail "$theme: no question after adding samples"
  xdotool windowactivate --sync "$question" key Escape
  wait_gone "$question" 10 || fail "$theme: the question stayed"
  click_at "$main" 268 273 # "Start Converting"
  results=$(wait_window_sized Ondavell 536 631 120) || fail "$theme: no results window"
  xdotool windowactivate --sync "$results"
  measure text "$results" "$results_captions"
  measure icon "$results" "$results_icons"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  local lowest_text lowest_icon
  lowest_text=$(awk '$1 == "text" {print $3}' "$E2E_TMP/figures" | sort -g | head -1)
  lowest_icon=$(awk '$1 == "icon" {print $3}' "$E2E_TMP/figures" | sort -g | head -1)
  echo "$theme: lowest text $lowest_text, lowest icon $lowest_icon"
  if awk '($1 == "text" && $3 < 4.5) || ($1 == "icon" && $3 < 3) {bad = 1; print "  " $0}
          END {exit !bad}' "$E2E_TMP/figures"; then
    failures=$((failures + 1))
  fi
}

style_installed() {
  ls "$(qtpaths6 --plugin-dir 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)"/styles/ 2>/dev/null |
    grep -q "$1"
}

theme="Fusion light"
measure_theme QT_STYLE_OVERRIDE=Fusion
for style in Adwaita Adwaita-Dark Adwaita-HighContrast Adwaita-HighContrastInverse; do
  theme=$style
  if style_installed adwaita; then
    measure_theme QT_STYLE_OVERRIDE="$style"
  else
    echo "$theme: SKIPPED (adwaita-qt6 is not installed)"
  fi
done

theme="qt6ct darker"
if [ -f /usr/share/qt6ct/colors/darker.conf ] && style_installed qt6ct; then
  mkdir -p "$XDG_CONFIG_HOME/qt6ct"
  printf '[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\nstyle=Fusion\n' \
    >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"
  measure_theme QT_QPA_PLATFORMTHEME=qt6ct
else
  echo "$theme: SKIPPED (qt6ct is not installed)"
fi

theme="GTK Adwaita:dark"
if ls /usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqgtk3.so >/dev/null 2>&1; then
  measure_theme QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
  # GNOME's own session, where Qt picks the GTK theme by itself: light Adwaita, whose
  # icons lose their marks at the size the player's buttons show them.
  theme="GNOME Adwaita"
  measure_theme XDG_CURRENT_DESKTOP=GNOME GTK_THEME=Adwaita
else
  echo "$theme: SKIPPED (qt6-gtk-platformtheme is not installed)"
fi

[ "$failures" -eq 0 ] || fail "$failures theme(s) with a caption below 4.5:1 or an icon below 3:1"

# Twice the scale: each window's frame lies on the 1280x1024 screen.
frame_on_screen() {
  local left top width height
  read -r left top width height < <(frame_geometry "$1") || return 1
  [ "$left" -ge 0 ] && [ "$top" -ge 0 ] && [ $((left + width)) -le 1280 ] && [ $((top + height)) -le 1024 ]
}

# Runs the program at twice the scale (environment as arguments) and checks both windows.
check_twice_the_scale() {
  env "$@" "$APP_DIR/ondavell" >"$E2E_TMP/program.log" 2>&1 &
  local pid=$! main question results
  main=$(wait_window_sized Ondavell 1072 662 30) || { kill "$pid"; fail "$scale: no main window"; }
  wait_for 10 frame_on_screen "$main" || fail "$scale: main window frame $(frame_geometry "$main")"
  click_at "$main" 800 362
  question=$(wait_new_window Ondavell 20 "$main") || fail "$scale: no question after adding samples"
  xdotool windowactivate --sync "$question" key Escape
  wait_gone "$question" 10 || fail "$scale: the question stayed"
  click_at "$main" 536 546
  results=$(wait_new_window Ondavell 120 "$main") || fail "$scale: no results window"
  wait_for 10 frame_on_screen "$results" || fail "$scale: results window frame $(frame_geometry "$results")"
  [ -n "$SHOTS" ] && import -window root "$SHOTS/twice-the-scale-${scale// /-}.png"
  echo "$scale: main window frame $(frame_geometry "$main"), results window frame $(frame_geometry "$results")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

scale="QT_SCALE_FACTOR=2"
check_twice_the_scale QT_SCALE_FACTOR=2
scale="Xft.dpi 192"
echo "Xft.dpi: 192" | xrdb -merge
check_twice_the_scale
