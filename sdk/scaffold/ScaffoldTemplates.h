// The scaffold's templates, compiled into the host from templates/*.in.
// In names and texts, @NAME@, @PREFIX@, @SIM@ and @DOC@ stand for the
// plug-in's name, the installation prefix, the program and the guide.
#pragma once

#include <cstddef>

struct CScaffoldTemplate {
  const char* Name;
  const char* Text;
};

extern const CScaffoldTemplate kScaffoldTemplates[];
extern const std::size_t kScaffoldTemplateCount;
