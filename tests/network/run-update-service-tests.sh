#!/bin/bash
# Runs the network test binary against the local update service, inside private
# mount and network namespaces: the service listens on 127.0.0.1:443 of the
# namespace's own loopback, the test host names resolve through a bind-mounted
# hosts file, and a bundle holding only the test CA is bind-mounted over the
# system's certificate folder. Nothing outside the namespaces is changed.
#
# Usage: run-update-service-tests.sh <test binary> <update_service.py> [test arguments...]
# Exits with 77 (reported as skipped) when it cannot make the namespaces.
set -u

skipCode=77
binary="$(realpath "$1")"
service="$(realpath "$2")"
shift 2

skip()
{
    echo "update service tests skipped: $*"
    exit "$skipCode"
}

if [ -z "${HALVORN_TEST_NAMESPACE:-}" ]; then
    [ "$(id -u)" = 0 ] || skip "they need root for private namespaces and port 443"
    command -v unshare >/dev/null 2>&1 || skip "'unshare' (util-linux) is not installed"
    unshare -m -n true 2>/dev/null || skip "private mount and network namespaces are not available"
    for tool in ip:iproute2 openssl:openssl xxd:xxd python3:python3 mount:mount; do
        if ! command -v "${tool%%:*}" >/dev/null 2>&1; then
            echo "update service tests need '${tool%%:*}' (Debian package ${tool##*:})"
            exit 1
        fi
    done
    if [ ! -d /etc/ssl/certs ]; then
        echo "update service tests need /etc/ssl/certs (Debian package ca-certificates)"
        exit 1
    fi
    HALVORN_TEST_NAMESPACE=1 exec unshare -m -n --propagation private bash "$0" "$binary" "$service" "$@"
fi

ip link set lo up || skip "the namespace's loopback could not be brought up"

work="$(mktemp -d /tmp/halvorn-update-service-XXXXXX)"
servicePid=""

cleanup()
{
    if [ -n "$servicePid" ]; then
        kill "$servicePid" 2>/dev/null
        wait "$servicePid" 2>/dev/null
    fi
    umount /etc/ssl/certs 2>/dev/null
    umount /etc/hosts 2>/dev/null
    umount /etc/resolv.conf 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# updates.tessaly.example is the update list's host in the development settings
# (cmake/DevSettings.cmake), so a check with the build's own settings reaches
# the service too.
hosts="updates.halvorn.test downloads.halvorn.test elsewhere.halvorn.test updates.tessaly.example"

# Test CA and server certificate, made fresh for this run.
cd "$work" || exit 1
{
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout ca.key -out ca.pem -days 2 -subj "/CN=Halvorn Test CA" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" &&
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
        -keyout server.key -out server.csr -subj "/CN=updates.halvorn.test" &&
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' \
        "$(for h in $hosts; do printf 'DNS:%s,' "$h"; done)IP:127.0.0.1" > server.ext &&
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial \
        -out server.pem -days 2 -extfile server.ext &&
    openssl genpkey -algorithm ed25519 -out signing.pem
} > openssl.log 2>&1 || { cat openssl.log; echo "could not make the test keys"; exit 1; }

publicKey="$(openssl pkey -in signing.pem -pubout -outform DER | tail -c 32 | xxd -p -c 64)"

# The trust store, the host names and the resolver, for this namespace only.
mkdir certs
cp ca.pem certs/ca-certificates.crt
cp ca.pem certs/halvorn-test-ca.pem
openssl rehash certs >/dev/null 2>&1 || true
# mismatch.halvorn.test reaches the service but is not named in its certificate.
printf '127.0.0.1 localhost %s mismatch.halvorn.test\n127.0.0.2 offline.halvorn.test\n' "$hosts" > hosts
printf 'nameserver 127.0.0.1\n' > resolv.conf
mount --bind certs /etc/ssl/certs || exit 1
mount --bind hosts /etc/hosts || exit 1
if [ -e /etc/resolv.conf ]; then
    mount --bind resolv.conf /etc/resolv.conf || exit 1
fi

python3 "$service" --cert server.pem --key server.key --signing-key signing.pem \
    --download-host downloads.halvorn.test --log "$work/requests.log" --ready "$work/ready" \
    --lifetime 300 > service.log 2>&1 &
servicePid=$!

for _ in $(seq 1 100); do
    [ -s "$work/ready" ] && break
    kill -0 "$servicePid" 2>/dev/null || break
    sleep 0.1
done
[ -s "$work/ready" ] || { cat service.log; echo "the update service did not start"; exit 1; }

unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY all_proxy ALL_PROXY
export NO_PROXY='*' no_proxy='*'
export HALVORN_TEST_PUBLIC_KEY="$publicKey"
export HALVORN_TEST_SERVICE_LOG="$work/requests.log"
export HALVORN_TEST_SERVICE_INFO="$work/ready"

"$binary" "$@"
status=$?

if [ "$status" != 0 ]; then
    echo "--- update service output"
    cat service.log
fi
exit "$status"
