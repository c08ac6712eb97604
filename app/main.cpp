#include "app/ShellApp.h"

int main(int argc, char** argv) {
  ShellApp app;
  return app.Run(argc, argv);
}
