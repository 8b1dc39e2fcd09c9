# The product's identity, in one place for every plug-in format. An AAX target,
# where the AAX SDK exists, takes the same values (AAX identifier below).

set(HALVORN_PRODUCT_NAME      "Halvorn")
set(HALVORN_PRODUCT_ID        "MoonfoldSpace")
set(HALVORN_VERSION           "${PROJECT_VERSION}")
set(HALVORN_COMPANY_NAME      "Tessaly")
set(HALVORN_MANUFACTURER_CODE "Tsly")
set(HALVORN_PLUGIN_CODE       "Mofx")
set(HALVORN_BUNDLE_ID         "com.Tessaly.Halvorn")
set(HALVORN_AAX_IDENTIFIER    "com.Tessaly.Halvorn")
set(HALVORN_VST3_CATEGORIES   "Fx" "Reverb")
