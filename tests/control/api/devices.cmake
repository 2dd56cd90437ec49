# The disk recorder, clip, serial port and still capture wrappers: against fakes, and bound to a
# real root on the simulator.
control_api_test(test_control_api_devices SOURCES test_device_wrappers.cpp)
control_api_test(test_control_api_devices_sim SIM SOURCES test_device_sim.cpp)
