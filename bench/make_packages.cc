// Writes the benchmark packages into a folder, one <name>.zip each, and prints
// one line per package: name, archive bytes, expanded bytes, entries.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/packages.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_packages DIR\n";
    return 2;
  }
  const std::string dir = argv[1];
  for (std::string_view name : benchsupport::PackageNames()) {
    const auto package = benchsupport::MakePackage(name);
    const std::string path = dir + "/" + std::string(name) + ".zip";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(package->archive.data(), static_cast<std::streamsize>(package->archive.size()));
    out.close();
    if (!out) {
      std::cerr << "make_packages: cannot write " << path << "\n";
      return 1;
    }
    std::cout << name << ' ' << package->archive.size() << ' ' << package->expanded_bytes << ' '
              << package->entries << '\n';
  }
  return 0;
}
