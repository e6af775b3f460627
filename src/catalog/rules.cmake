# The built-in tweak catalog is compiled into the program.
vorflux_embed(vorflux_core src/catalog/catalog.toml catalog_toml)
