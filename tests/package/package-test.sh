#!/usr/bin/env bash
# The installed program, as a school gets it: packs this build tree with
# CPack's DEB generator (no second build), unpacks the package with dpkg-deb
# into a temporary folder and, with HOME in another one, runs the unpacked
# zur24-cli through the clerk's day: init --demo, new, the import of 2024,
# a print, the telematic file. Then checks that the database and the files
# are in the user's folders and that nothing was written into the unpacked
# tree.
#   package-test.sh BUILD_DIR CPACK
# Exit 77 (skipped) when the Debian packaging tools are missing.
set -euo pipefail
build=${1:?build folder}
cpack=${2:?cpack}

for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null; then
    echo "SALTATO: manca $tool (pacchetti dpkg e dpkg-dev): il pacchetto non si può creare né aprire."
    exit 77
  fi
done

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
  echo "ERRORE: $*" >&2
  exit 1
}

# --- the package ---------------------------------------------------------------------------
if ! (cd "$build" && "$cpack" -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack non ha creato il pacchetto"
fi
deb=$(ls "$work"/out/zur24_*_*.deb)
dpkg-deb -I "$deb"
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6core6 libqt6widgets6 libqpdf libsqlite3 libqt6sql6-sqlite libqt6sql6-psql qt6-qpa-plugins \
  qt6-translations-l10n fonts-dejavu-core; do
  grep -q "$dep" <<<"$depends" || fail "Depends non nomina $dep: $depends"
done
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/zur24 ./usr/bin/zur24-cli ./usr/share/zur24/etc/qen/qen_QueryText.cds \
  ./usr/share/zur24/USR/FR2024/Res/Tabelle/Table.xml ./usr/share/zur24/USR/FR2024/Res/CoordStp/IRAP_mod.pdf \
  ./usr/share/zur24/USR/FR2024/Res/Modello/Frontespizio.xml ./usr/share/zur24/USR/FR2024/Res/IRAP_istr.pdf \
  ./usr/share/zur24/USR/FR2024/Res/NoteAgg/news.pdf ./usr/share/zur24/USR/FR2024/Res/NoteAgg/Check.txt \
  ./usr/share/applications/zur24.desktop ./usr/share/icons/hicolor/scalable/apps/zur24.svg \
  ./usr/share/icons/hicolor/48x48/apps/zur24.png ./usr/share/metainfo/org.example.zur24.metainfo.xml \
  ./usr/share/man/man1/zur24.1.gz ./usr/share/man/man1/zur24-cli.1.gz ./usr/share/doc/zur24/copyright \
  ./usr/share/doc/zur24/changelog.gz; do
  grep -qxF "$f" <<<"$contents" || fail "manca $f nel pacchetto"
done
if grep -q '^\./usr/share/zur24/USR/FRDati\|/\.keep$' <<<"$contents"; then
  fail "il pacchetto contiene le cartelle di lavoro di un albero di build"
fi

# The desktop entry and the software centres' description as their own
# checkers see them, when installed.
if command -v desktop-file-validate >/dev/null; then
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/zur24.desktop >"$work/zur24.desktop"
  desktop-file-validate "$work/zur24.desktop" || fail "voce di menu non valida"
fi
if command -v appstreamcli >/dev/null; then
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/metainfo/org.example.zur24.metainfo.xml >"$work/meta.xml"
  appstreamcli validate --no-net "$work/meta.xml" || fail "metainfo non valido"
fi

# --- the unpacked program in a user's home ------------------------------------------------
tree=$work/tree
dpkg-deb -x "$deb" "$tree"
snapshot() { (cd "$tree" && find . -printf '%p %y %s %m %T@\n' | sort); }
snapshot >"$work/before"

export HOME=$work/home
mkdir -p "$HOME" "$work/cwd"
unset XDG_DATA_HOME XDG_CONFIG_HOME XDG_DOCUMENTS_DIR ZUR24_DB ZUR24_ENTRATEL_DIR
cd "$work/cwd"
cli=$tree/usr/bin/zur24-cli
cf=97123450583

run() {
  echo "\$ zur24-cli $*"
  "$cli" "$@"
}

[ "$("$cli" --version)" = "zur24-cli $version" ] || fail "zur24-cli --version non dà $version"
[ "$("$tree/usr/bin/zur24" --version)" = "zur24 $version" ] || fail "zur24 --version non dà $version"
usage=$("$cli" --help 2>&1)
grep -q '^uso: zur24-cli' <<<"$usage" || fail "zur24-cli --help non mostra l'uso"

# The first start without a database says where it looked and what to do.
if "$cli" info >"$work/nodb.out" 2>&1; then fail "info senza database è riuscito"; fi
grep -q "zur24-cli init --demo" "$work/nodb.out" || fail "il messaggio senza database non dice come crearlo"
grep -q "/etc/zur24/zur24.ini" "$work/nodb.out" || fail "il messaggio senza database non nomina /etc/zur24/zur24.ini"

run init --demo
db=$HOME/.local/share/zur24/zur24.sqlite
[ -s "$db" ] || fail "il database non è in $db"
run new "$cf"
run --yes import "$cf" --from 2024-01 --to 2024-12
info=$(run info)
echo "$info"
grep -qF "Database: $db" <<<"$info" || fail "info non usa $db"

run print "$cf" ik
print=$HOME/Documents/IRAP\ 2025/Stampe/QuadroIK.pdf
[ "$(head -c 5 "$print")" = "%PDF-" ] || fail "la stampa non è in $print"

# What the data checks of the telematic file demand beyond the import: the
# cover page's answers that no import can know (a valid fiscal code for the
# signatory).
cat >"$work/frontespizio.json" <<EOF
{"cdsFrontespizio": {"DIRAPPERIODOIMPOSTADAL": "2024-01-01", "DIRAPPERIODOIMPOSTAAL": "2024-12-31",
 "LIRAPSESSO": "M", "SIRAPCODCARICA": "1", "SIRAPCODFISRAPFIRMATARIO": "RSSMRA80A01H501U",
 "SIRAPNATURAGIURIDICA": "51", "SIRAPSITUAZIONE": "1", "SIRAPSTATO": "1", "SIRAPCOGNOME": "Rossi",
 "SIRAPNOME": "Mario", "DIRAPDATANASCITA": "1980-01-01", "SIRAPCOMUNENASCITA": "Roma",
 "SIRAPPROVINCIANASCITA": "RM"}}
EOF
run set "$cf" "$work/frontespizio.json"
telematic=$HOME/Documents/IRAP\ 2025/File\ telematici/IRAP2025.xml
run --yes telematic "$cf" >"$work/telematic.out" 2>&1 || { cat "$work/telematic.out"; fail "telematic non è riuscito"; }
cat "$work/telematic.out"
grep -qF "$telematic" "$work/telematic.out" || fail "telematic non dice dove ha scritto il file"
grep -q '<tm:Messaggio' "$telematic" || fail "il file telematico non è in $telematic"

# --- where everything went ------------------------------------------------------------------
snapshot >"$work/after"
if ! diff -u "$work/before" "$work/after"; then fail "il programma ha scritto nella cartella installata"; fi
[ -z "$(ls -A "$work/cwd")" ] || fail "il programma ha scritto nella cartella corrente: $(ls -A "$work/cwd")"
echo "File scritti nella home dell'utente:"
(cd "$HOME" && find . -type f | sort)
echo "OK: pacchetto $(basename "$deb")"
