// A plug-in library for the Windows tests of the loader: one entry point that answers 42.
extern "C" __declspec(dllexport) int ANSWER() {
  return 42;
}
