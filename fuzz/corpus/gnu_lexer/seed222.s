mult rs,$at
