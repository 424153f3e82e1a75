# The other readers of outside input: downloaded and packaged data tables, the notification
# schedule, the server's clock, the friend and activity lists, particle files, the
# local-notification store, the script format, the store's queue and catalogue, preferences and
# package property lists, and image decoding. Those of the game link the game library.
foreach(name data_tables notification_schedule server_time list_replies)
  mirel_fuzzer(${name} "${CMAKE_CURRENT_SOURCE_DIR}/${name}_fuzz.cpp" mirel_game)
endforeach()
mirel_fuzzer(particle "${CMAKE_CURRENT_SOURCE_DIR}/particle_fuzz.cpp" mirel::engine)
mirel_fuzzer(script "${CMAKE_CURRENT_SOURCE_DIR}/script_fuzz.cpp" mirel::engine)
mirel_fuzzer(image "${CMAKE_CURRENT_SOURCE_DIR}/image_fuzz.cpp" mirel::engine)
mirel_fuzzer(local_notifications "${CMAKE_CURRENT_SOURCE_DIR}/local_notifications_fuzz.cpp" mirel::services)
mirel_fuzzer(store "${CMAKE_CURRENT_SOURCE_DIR}/store_fuzz.cpp" mirel::services)
mirel_fuzzer(preferences "${CMAKE_CURRENT_SOURCE_DIR}/preferences_fuzz.cpp" mirel::foundation)

# Seeds: real files of each kind from the repository's test data and resources.
function(mirel_fuzz_seeds name)
  file(GLOB seeds ${ARGN})
  if(seeds)
    file(COPY ${seeds} DESTINATION "${CMAKE_BINARY_DIR}/fuzz/fuzz_${name}_seeds")
  endif()
endfunction()
mirel_fuzz_seeds(data_tables "${CMAKE_CURRENT_SOURCE_DIR}/seeds/tables/*")
mirel_fuzz_seeds(notification_schedule "${CMAKE_CURRENT_SOURCE_DIR}/seeds/tables/*")
mirel_fuzz_seeds(list_replies "${CMAKE_CURRENT_SOURCE_DIR}/seeds/lists/*")
mirel_fuzz_seeds(server_time "${CMAKE_CURRENT_SOURCE_DIR}/seeds/dates/*")
mirel_fuzz_seeds(particle "${CMAKE_CURRENT_SOURCE_DIR}/seeds/particle/*")
mirel_fuzz_seeds(script "${CMAKE_CURRENT_SOURCE_DIR}/seeds/script/*")
mirel_fuzz_seeds(image "${CMAKE_CURRENT_SOURCE_DIR}/seeds/image/*")
mirel_fuzz_seeds(local_notifications "${CMAKE_CURRENT_SOURCE_DIR}/seeds/plist/*")
mirel_fuzz_seeds(store "${CMAKE_CURRENT_SOURCE_DIR}/seeds/store/*")
mirel_fuzz_seeds(preferences "${CMAKE_CURRENT_SOURCE_DIR}/seeds/plist/*")
