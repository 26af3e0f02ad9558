// An empty translation unit for a subsystem that has no code yet.
namespace melo_empty_unit {}
