# The macro control and macro pool wrappers: against fakes, and against the simulated switcher.
control_api_test(test_control_api_macros SOURCES test_macro.cpp)
control_api_test(test_control_api_macros_sim SOURCES test_macro_sim.cpp SIM)
