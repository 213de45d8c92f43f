# find_package(zqrp): the imported target zqrp::zqrp, the library ZQRP_GENERIC_10.so with the
# folder of its headers.
include("${CMAKE_CURRENT_LIST_DIR}/zqrpTargets.cmake")
