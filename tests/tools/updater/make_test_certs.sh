#!/bin/sh
# Throw-away certificates for the updater's tests: a CA, a server
# certificate for 127.0.0.1 and localhost, and one for another name.
set -e
dir=$1
cd "$dir"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem -days 2 \
  -subj "/CN=Torvex test CA" >/dev/null 2>&1
for kind in good wrong; do
  if [ "$kind" = good ]; then san="subjectAltName=IP:127.0.0.1,DNS:localhost"; else san="subjectAltName=DNS:wrong.example"; fi
  printf '%s\n' "$san" > "$kind.ext"
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$kind.key" -out "$kind.csr" \
    -subj "/CN=$kind" >/dev/null 2>&1
  openssl x509 -req -in "$kind.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$kind.pem" -days 2 \
    -extfile "$kind.ext" >/dev/null 2>&1
done
