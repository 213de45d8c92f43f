#!/usr/bin/env bash
# ePOS printing over HTTPS from zqrp.exe under Wine (libcurl with Schannel): a printer whose
# certificate comes from the authority of ZQRP_CA_FILE is reached, one from another authority is
# refused with the Linux library's text, and a connection with TlsVerify false reaches it anyway.
# The TLS end is socat with a certificate of its own in front of zqrp.exe's ePOS printer.
#   tests/windows/Https.sh WINE ZQRP_EXE
set -euo pipefail
wine=$1
zqrp=$2
source "$(dirname "$0")/common.sh"
certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$1" \
    -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout "$work/$1.key" -out "$work/$1.pem" \
    > /dev/null 2>&1
}
certificate printer
certificate other
plain=$(free_port)
tls=$(free_port)
"$wine" "$zqrp" printer --epos --listen "127.0.0.1:$plain" --out "$work/paper" > "$work/printer.out" 2>&1 &
socat "OPENSSL-LISTEN:$tls,bind=127.0.0.1,reuseaddr,fork,verify=0,cert=$work/printer.pem,key=$work/printer.key" \
  "TCP:127.0.0.1:$plain" 2> /dev/null &
# A fresh Wine prefix starts its first programs slowly, and the printer's first answer waits for
# Wine to build its font cache: generous waits and read time-outs, which the checks do not time.
for _ in $(seq 600); do grep -q listening "$work/printer.out" && break; sleep 0.1; done
for _ in $(seq 100); do socat -u /dev/null "TCP:127.0.0.1:$tls" 2> /dev/null && break; sleep 0.1; done

cat > "$work/open.xml" << XML
<r><Driver>ZQRP_GENERIC_10</Driver><LogId>T</LogId><Connection><Type>HTTP</Type><URL>https://localhost:$tls</URL><ConnectTimeout>20000</ConnectTimeout><ReadTimeout>180000</ReadTimeout>{{EXTRA}}</Connection><Parameters><Protocol>epos</Protocol></Parameters></r>
XML
echo '<r><Handle>{{HANDLE}}</Handle><NFReceipt><Lines><Text><Value>CIAO</Value><Alignment>left</Alignment></Text></Lines></NFReceipt></r>' > "$work/print.xml"
echo '<r><Handle>{{HANDLE}}</Handle></r>' > "$work/close.xml"

# The PRINTNFR status and error text of a till trusting the authority $1, with $2 in the
# connection.
print() {
  ZQRP_CA_FILE="$work/$1.pem" ZQRP_HOME="$work/home-$1" "$wine" "$zqrp" call --set "EXTRA=$2" \
    OPEN "$work/open.xml" PRINTNFR "$work/print.xml" CLOSE "$work/close.xml" |
    sed -n '/== PRINTNFR/,/== CLOSE/p' | grep -E '== PRINTNFR|<ErrorText>' | tr -d '\r'
}
status=0
expect() {
  if [ "$1" != "$2" ]; then
    echo "expected:"; echo "$2"; echo "got:"; echo "$1"
    status=1
  fi
}
expect "$(print printer '')" "== PRINTNFR: status 0
<ErrorText></ErrorText>"
expect "$(print other '')" "== PRINTNFR: status -1
<ErrorText>SSL peer certificate or SSH remote key was not OK Unknown</ErrorText>"
expect "$(print other '<TlsVerify>false</TlsVerify>')" "== PRINTNFR: status 0
<ErrorText></ErrorText>"
exit $status
