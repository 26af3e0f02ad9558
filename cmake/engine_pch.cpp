// The object that carries the engine's precompiled standard headers (cmake/engine.cmake).
