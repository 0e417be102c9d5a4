evaluate(tokens, count, context)
