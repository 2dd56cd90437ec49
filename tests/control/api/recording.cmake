# The recording and streaming wrappers: against fakes, and bound to a real root on the simulator.
control_api_test(test_control_api_recording SOURCES test_record_wrappers.cpp)
control_api_test(test_control_api_recording_sim SIM SOURCES test_record_sim.cpp)
