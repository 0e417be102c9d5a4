1f
