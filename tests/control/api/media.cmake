# APIFrame and the media wrappers.
find_package(ZLIB REQUIRED)

# Still frames and still image files; pngcheck and ImageMagick check the files written.
control_api_test(test_control_api_frame SOURCES test_frame.cpp LIBS ZLIB::ZLIB)

# The media pool, stills, clip, media player and transfer wrappers against fakes.
control_api_test(test_control_api_media SOURCES test_media.cpp)

# The still road against the simulated switcher, the library loaded at run time.
control_api_test(test_control_api_media_sim SOURCES test_media_sim.cpp SIM)
