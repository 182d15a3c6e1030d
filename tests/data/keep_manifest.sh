# Sourced by the tests that install through the build's install rules: these
# rewrite the manifest that `make uninstall` reads, so keep it as it was.
# Sets $work to a fresh temporary folder, removed with the manifest restored
# when the script exits.
# Usage: keep_manifest <build dir>
keep_manifest() {
    work=$(mktemp -d)
    manifest=$1/install_manifest.txt
    if [ -f "$manifest" ]; then
        cp "$manifest" "$work/manifest.saved"
    fi
    trap restore_manifest EXIT
}
restore_manifest() {
    if [ -f "$work/manifest.saved" ]; then
        cp "$work/manifest.saved" "$manifest"
    else
        rm -f "$manifest"
    fi
    rm -rf "$work"
}
