# cmake -D STRIP=... -D DIR=... -P StripDlls.cmake: strips every DLL under DIR.
file(GLOB_RECURSE dlls ${DIR}/*.dll)
foreach(dll IN LISTS dlls)
    execute_process(COMMAND ${STRIP} --strip-unneeded ${dll} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
