$at
