// The DS model comes in with the declaration issues.
