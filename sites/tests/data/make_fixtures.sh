#!/usr/bin/env bash
# Writes the site configuration fixtures with standard tools only (printf,
# head, base64, xmllint, iconv, gzip), so they do not depend on the code
# that reads them:
#
#   hubra_xml.cfg       gzip of UTF-16LE XML: four groups, three sites
#   hubra_legacy78.cfg  the older binary form, version 7.8, two sites
#
# Run from anywhere; the files land next to this script.
# No pipefail: the padding pipes end early on purpose (head closes them).
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# le32 N: N as four little-endian bytes.
le32() {
  local n=$(( $1 & 0xFFFFFFFF ))
  printf "\\$(printf %03o $((n & 255)))\\$(printf %03o $(((n >> 8) & 255)))"
  printf "\\$(printf %03o $(((n >> 16) & 255)))\\$(printf %03o $(((n >> 24) & 255)))"
}
# zeros N: N zero bytes.
zeros() { head -c "$1" /dev/zero; }
# field TEXT SIZE: TEXT cut or padded with zero bytes to SIZE.
field() { { printf '%s' "$1"; zeros "$2"; } | head -c "$2"; }

# site NAME ADDRESS KIND USER PASSWORD-OCTAL DDNS HOSTKIND NOPROMPT: one
# 92-byte site record.
site() {
  field "$1" 17
  field "$2" 35
  le32 "$3"
  field "$4" 17
  { printf "$5"; zeros 10; } | head -c 10
  zeros 1
  printf "\\$(printf %03o "$6")\\$(printf %03o "$7")"
  zeros 2
  printf "\\$(printf %03o "$8")"
  zeros 3
}
# port PORT: one 84-byte port record; extra HASH: one 124-byte extra record.
port() { zeros 60; le32 "$1"; zeros 20; }
extra() { zeros 56; field "$1" 68; }

hash0=5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8
hash2=a665a45920422f9d417e4867efdc4fb8a04a1f3fff1fa07e998e86f7f7a27ae3

# Three sites: a LAN site, a modem site with a short password, and a DDNS
# site whose name and address fill their fields without a closing NUL.
{
  site "Head office" "192.168.0.10" 0 "admin" '\201\042\377\020\103\067\224\005\366\142' 0 0 1
  site "Depot" "0317771234" 1 "guard" 'ab' 0 10 0
  site "ABCDEFGHIJKLMNOPQ" "wh-01.example.net.recorder-ddns.xyz" 0 "viewer" '\001\002\003' 1 0 0
} >"$tmp/sites.bin"
{ port 10019; port 0; port 9000; } >"$tmp/ports.bin"
{ extra "$hash0"; extra ""; extra "$hash2"; } >"$tmp/extras.bin"
printf 'group one\0group two\0' >"$tmp/groups.bin"
printf 'GRPEX' >"$tmp/groupsex.bin"
{ printf '\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a'; } >"$tmp/autopasswd.bin"
{ le32 1; le32 4; le32 9; } >"$tmp/windows.bin"
printf '0317771234\0' >"$tmp/phone.bin"
b64() { base64 -w0 "$tmp/$1"; }

cat >"$tmp/hubra.xml" <<EOF
<?xml version="1.0" encoding="UTF-16"?>
<HubraConfig majorVer="7" minorVer="9">
  <configure_group name="CORE_SETUP">
    <conf_item name="m_nLanguage" value="1"/>
    <conf_item name="m_szSkin" value="Blue"/>
  </configure_group>
  <configure_group name="IVersion">
    <conf_item name="version" value="3.2.1 (빌드 17)"/>
  </configure_group>
  <configure_group name="SITE_SETUP">
    <conf_item name="m_nNumRegSite" value="3"/>
    <conf_item name="m_aRegSite" value="$(b64 sites.bin)"/>
    <conf_item name="m_aRegGroup" value="$(b64 groups.bin)"/>
    <conf_item name="m_nNumGroup" value="2"/>
    <conf_item name="m_bEnableFullScreen" value="true"/>
    <conf_item name="m_nNumRetry" value=" 3"/>
    <conf_item name="m_sAutoPasswd" value="$(b64 autopasswd.bin)"/>
    <conf_item name="m_bAutoConnect" value="true"/>
    <conf_item name="m_bUseModem" value="1"/>
    <conf_item name="m_anWindows" value="$(b64 windows.bin)"/>
    <conf_item name="_connectWhenCallback" value="false"/>
    <conf_item name="_disconnectAfter" value="True"/>
    <conf_item name="_nDisconnectInterval" value="-30"/>
    <conf_item name="_phoneAddress" value="$(b64 phone.bin)"/>
    <conf_item name="_ipDDNS" value="ddns.example.net&#10;backup.example.net"/>
    <conf_item name="_portDDNS" value="8080"/>
    <conf_item name="m_aRegGroupEx" value="$(b64 groupsex.bin)"/>
    <conf_item name="m_aRegSitePort" value="$(b64 ports.bin)"/>
    <conf_item name="m_aRegSiteEx" value="$(b64 extras.bin)"/>
  </configure_group>
  <configure_group name="POST_SETUP">
    <conf_item name="m_nNumRegSite" value="99"/>
  </configure_group>
</HubraConfig>
EOF
iconv -f UTF-8 -t UTF-16LE "$tmp/hubra.xml" >"$tmp/hubra.utf16"
xmllint --noout "$tmp/hubra.utf16"
gzip -n -9 -c "$tmp/hubra.utf16" >hubra_xml.cfg

# The older form, version 7.8: header (cMajor 7, cMinor 8, nSkip 6,
# nDataLength unused), nExtraSkip 2, the 8 skipped bytes, 256 site records
# (two in use), then the 19,552-byte settings block (site count 2,
# m_bAutoConnect set).
{
  printf '\0\007\010\0'; le32 6; le32 0; le32 0
  le32 2
  printf 'SKIPPED!'
  site "Branch" "10.1.2.3" 0 "op" '\221\222\223\224\225\226\227\230\231\232' 0 0 0
  site "Kiosk" "01055550000" 2 "" '' 0 11 1
  zeros $((254 * 92))
  le32 2
  zeros $((961627 - 942084))
  printf '\001'
  zeros 4
} >hubra_legacy78.cfg
