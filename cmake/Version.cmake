# The version of every program comes from project(): linking velversion gives the include path
# of velconfig_version.h (VEL_VERSION, VEL_BUILD_DATE). The date honours SOURCE_DATE_EPOCH, so
# a reproducible build can pin it. The names below go into the packages and the Windows
# version blocks.
string(TIMESTAMP VEL_BUILD_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP vel_build_year "%Y" UTC)
set(VEL_PRODUCT_NAME "Конфигуратор ВЕЛ-500")
set(VEL_VENDOR "velconfig maintainers")
set(VEL_CONTACT "maintainers@users.noreply.c-seed-8658c596.example")
set(VEL_COPYRIGHT "© ${vel_build_year} ${VEL_VENDOR}")

configure_file(${PROJECT_SOURCE_DIR}/cmake/velconfig_version.h.in
               ${PROJECT_BINARY_DIR}/generated/velconfig_version.h @ONLY)
add_library(velversion INTERFACE)
target_include_directories(velversion INTERFACE ${PROJECT_BINARY_DIR}/generated)
