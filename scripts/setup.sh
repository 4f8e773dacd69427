#!/usr/bin/env bash
# Installs every Debian 12 package Quirewell needs to build, test and run.
# Skips what is installed already; safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-svg-dev
  qt6-translations-l10n qt6-base-private-dev
  libpoppler-qt6-dev poppler-utils
  libqpdf-dev qpdf
  mupdf-tools
  libtesseract-dev tesseract-ocr tesseract-ocr-eng tesseract-ocr-spa
  nettle-dev zlib1g-dev libicu-dev
  fonts-urw-base35
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 xvfb xauth openssl
  dbus
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
