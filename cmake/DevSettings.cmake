# Initial cache for development and CI builds: cmake -C cmake/DevSettings.cmake ...
# A release build passes its own values. The development update key is a public
# key whose private half was never kept, so no update list verifies against it.
# Configuring refuses a key that is missing, not 64 hex digits or not a usable
# Ed25519 point, and addresses that are not https (cmake/HalvornUpdateSettings.cmake).
set(HALVORN_UPDATE_PUBLIC_KEY "f32e12f72cc11ed871053ff8880c6b578fc99982366df870b59984be5292b156"
    CACHE STRING "Ed25519 public key (64 hex digits) that signs the update list")
set(HALVORN_UPDATE_LIST_URL "https://updates.tessaly.example/updates/manifest.json"
    CACHE STRING "Address of the signed update list")
set(HALVORN_HOME_PAGE_URL "https://tessaly.example"
    CACHE STRING "The maker's home page")
