// Stand-in for the colour-grading control-panel framework, which is not part of the suite: it
// offers the two factories the program binds, and neither gives an object, so the panel feature
// stays off.
extern "C" {
__attribute__((visibility("default"))) void* GetQuillonPanelListenerInstance_0000(void) { return nullptr; }
__attribute__((visibility("default"))) void* GetQuillonPanelInformationInstance_0000(void) { return nullptr; }
}
